// The Qt side of the prompts seam: real message boxes, the input box, file and
// folder choosers, the program's own modal windows and the desktop's "open".
#pragma once

#include <string>

#include "platform/prompts.h"

class QtPrompts : public Prompts {
 public:
  MsgAnswer Message(const MessageBoxRequest& request) override;
  int Choose(const ChoiceRequest& request) override;
  std::string InputBox(const std::string& caption, const std::string& prompt, const std::string& defaultText) override;
  std::optional<std::string> OpenFile(const FileDialogRequest& request) override;
  std::vector<std::string> OpenFiles(const FileDialogRequest& request) override;
  std::optional<std::string> SaveFile(const FileDialogRequest& request) override;
  std::optional<std::string> ChooseFolder(const std::string& title, const std::string& start) override;
  int Exec(ModalDialog& dialog) override;
  bool ShellOpen(const std::string& target) override;
};

// The program's filter form "说明(*.a;*.b)|*.a;*.b|说明2|*.c" in Qt's form
// "说明(*.a *.b);;说明2 (*.c)"; each description keeps its text, and the patterns
// come from the pattern part.
std::string QtFileFilter(const std::string& filter);
