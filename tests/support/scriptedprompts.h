// A prompts seam for tests: answers each question from a script, in order, records
// what was asked, and fails the test on any question it was not told to expect.
// Modal windows are answered by a handler that may work on the real dialog object
// (fill its fields, press its buttons) and returns the dialog's result; nothing
// ever runs a nested event loop.
#pragma once

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/prompts.h"

class ScriptedPrompts : public Prompts {
 public:
  struct Asked {
    // "message", "choice", "input", "open", "openmany", "save", "folder", "exec", "shell", "document"
    std::string kind;
    std::string text;   // message text, input prompt, dialog title, dialog name, shell target, document file
    std::string title;  // message title, input caption
    MsgIcon icon = MsgIcon::None;
    MsgButtons buttons = MsgButtons::Ok;
    MsgAnswer defaultAnswer = MsgAnswer::Ok;
    FileDialogRequest file;
    std::vector<std::string> choices{};  // the buttons of a choice
    std::string filterShown{};           // open dialogs: the filter shown first
    std::string mimeType{};              // a document opened
    std::string defaultText{};           // the text an input box offered
  };

  ScriptedPrompts();            // installs itself as the process seam
  ~ScriptedPrompts() override;  // restores the previous seam; fails on unused answers

  // Script the next answers, in the order the questions will come.
  ScriptedPrompts& ExpectMessage(const std::string& textPart, MsgAnswer answer = MsgAnswer::Ok);
  // A question with the program's own buttons, answered with the button of that caption.
  ScriptedPrompts& ExpectChoice(const std::string& textPart, const std::string& button);
  ScriptedPrompts& ExpectInput(const std::string& promptPart, const std::string& result);
  // filter: when not empty, the description of the filter the user chooses.
  ScriptedPrompts& ExpectOpenFile(std::optional<std::string> path, const std::string& filter = "");
  ScriptedPrompts& ExpectOpenFiles(std::vector<std::string> paths);
  ScriptedPrompts& ExpectSaveFile(std::optional<std::string> path);
  ScriptedPrompts& ExpectFolder(std::optional<std::string> path);
  ScriptedPrompts& ExpectExec(const std::string& dialogName, std::function<int(ModalDialog&)> handler);
  ScriptedPrompts& ExpectShell(const std::string& targetPart, bool result = true);
  // A document opened through the desktop: its file and its MIME type.
  ScriptedPrompts& ExpectOpenDocument(const std::string& filePart, const std::string& mimeType, bool result = true);

  const std::vector<Asked>& asked() const { return asked_; }
  const Asked& last() const { return asked_.back(); }
  bool Done() const { return script_.empty(); }

  MsgAnswer Message(const MessageBoxRequest& r) override;
  int Choose(const ChoiceRequest& r) override;
  std::string InputBox(const std::string& caption, const std::string& prompt, const std::string& def) override;
  std::optional<std::string> OpenFile(const FileDialogRequest& r) override;
  std::vector<std::string> OpenFiles(const FileDialogRequest& r) override;
  std::optional<std::string> SaveFile(const FileDialogRequest& r) override;
  std::optional<std::string> ChooseFolder(const std::string& title, const std::string& start) override;
  int Exec(ModalDialog& dialog) override;
  bool ShellOpen(const std::string& target) override;
  bool OpenDocument(const std::string& file, const std::string& mimeType) override;

 private:
  struct Step {
    std::string kind;
    std::string match;  // must occur in the asked text
    MsgAnswer answer = MsgAnswer::Ok;
    std::string text{};
    std::optional<std::string> path{};
    std::vector<std::string> paths{};
    std::function<int(ModalDialog&)> handler{};
    bool result = true;
  };
  Step Next(const std::string& kind, const std::string& asked);

  std::deque<Step> script_;
  std::vector<Asked> asked_;
  Prompts* previous_;
};
