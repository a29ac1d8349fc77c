/*
 * Shows what was being saved, then the last save's path and reason, in an error box.
 */
#include "store/savefailure.h"

#include "platform/prompts.h"
#include "store/storefile.h"

void TellSaveFailure(const std::string& what) {
  ShowMessage(what + "\n" + LastSaveError(), kTitleMorv, MsgIcon::Error);
}
