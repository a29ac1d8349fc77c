#include "update/updateglobals.h"

TUpdateGlobals& UpdateGlobals() {
  static TUpdateGlobals globals;
  return globals;
}

void FreeGlobals() {
  TUpdateGlobals& g = UpdateGlobals();
  g.UpdateList.reset();
  g.DeleteList.reset();
  g.DownFile.reset();
}
