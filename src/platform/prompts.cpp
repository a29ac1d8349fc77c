/*
 * Holds the process-wide Prompts pointer, which starts at a silent implementation that answers at
 * once with defaults; GetPrompts and ShowMessage send every call through whatever pointer is
 * current, and SetPrompts swaps it.
 */
#include "platform/prompts.h"

namespace {

// Answers every question without asking anyone: the default button, Cancel,
// nothing chosen. Used until a program installs its real seam.
class SilentPrompts : public Prompts {
 public:
  MsgAnswer Message(const MessageBoxRequest& r) override { return r.defaultAnswer; }
  int Choose(const ChoiceRequest& r) override { return r.defaultButton; }
  std::string InputBox(const std::string&, const std::string&, const std::string& def) override { return def; }
  std::optional<std::string> OpenFile(const FileDialogRequest&) override { return std::nullopt; }
  std::vector<std::string> OpenFiles(const FileDialogRequest&) override { return {}; }
  std::optional<std::string> SaveFile(const FileDialogRequest&) override { return std::nullopt; }
  std::optional<std::string> ChooseFolder(const std::string&, const std::string&) override { return std::nullopt; }
  // Returning kModalCancel here means the dialog's RunModal is never called.
  int Exec(ModalDialog&) override { return kModalCancel; }
  bool ShellOpen(const std::string&) override { return false; }
  bool OpenDocument(const std::string&, const std::string&) override { return false; }
};

SilentPrompts silent;
Prompts* current = &silent;

}  // namespace

Prompts& GetPrompts() { return *current; }

// Null reinstalls the silent answers, so GetPrompts never dereferences null; the caller keeps
// ownership and must swap its object out before destroying it.
void SetPrompts(Prompts* prompts) { current = prompts ? prompts : &silent; }

MsgAnswer ShowMessage(const std::string& text, const std::string& title, MsgIcon icon, MsgButtons buttons,
                      MsgAnswer defaultAnswer) {
  return GetPrompts().Message({text, title, icon, buttons, defaultAnswer});
}
