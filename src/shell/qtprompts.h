// The Qt side of the prompts seam: real message boxes, the input box, file and
// folder choosers, the program's own modal windows and the desktop's "open".
#pragma once

#include <QStringList>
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
  bool OpenDocument(const std::string& file, const std::string& mimeType) override;
};

// The program's filter form "说明(*.a;*.b)|*.a;*.b|说明2|*.c" as Qt's name filters
// "说明(*.a;*.b) (*.a *.b)", "说明2 (*.c)": each description as the program states
// it (the dialogs hide the patterns after it), the patterns from the pattern part;
// with anyCase they match letters of either case ("*.[dD][oO][cC]").
QStringList QtNameFilters(const std::string& filter, bool anyCase);
// The descriptions of the program's filter form, in order.
QStringList FilterDescriptions(const std::string& filter);
