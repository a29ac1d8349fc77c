/*
 * Implements the scripted seam with a queue of Steps: each Expect method appends one, and each
 * Prompts override first records an Asked entry for the question, then takes the front Step
 * through Next. Next checks that the Step's kind matches the question and that its match text
 * occurs in the asked text. Each override then reads only the fields of the Step that its question
 * uses. The constructor makes the object the active seam and the destructor puts back the one it
 * replaced, so instances must end in the reverse order of their creation.
 */
#include "scriptedprompts.h"

#include <gtest/gtest.h>

// previous_ is read before SetPrompts, so it holds whichever seam was active, possibly another
// ScriptedPrompts, and nested instances unwind like a stack.
ScriptedPrompts::ScriptedPrompts() : previous_(&GetPrompts()) { SetPrompts(this); }

ScriptedPrompts::~ScriptedPrompts() {
  // The seam is restored before anything is reported, and each unconsumed step becomes a non-fatal
  // failure naming its kind and match text, so the destructor never throws.
  SetPrompts(previous_);
  for (const Step& s : script_) ADD_FAILURE() << "scripted " << s.kind << " \"" << s.match << "\" was never asked";
}

// Each Expect method fills only the Step fields its question reads back and returns *this, so
// calls chain in the order the questions are to come.
ScriptedPrompts& ScriptedPrompts::ExpectMessage(const std::string& textPart, MsgAnswer answer) {
  Step s{"message", textPart};
  s.answer = answer;
  script_.push_back(std::move(s));
  return *this;
}

ScriptedPrompts& ScriptedPrompts::ExpectChoice(const std::string& textPart, const std::string& button) {
  Step s{"choice", textPart};
  // The caption is stored as text, and Choose looks it up among the request's buttons.
  s.text = button;
  script_.push_back(std::move(s));
  return *this;
}

ScriptedPrompts& ScriptedPrompts::ExpectInput(const std::string& promptPart, const std::string& result) {
  Step s{"input", promptPart};
  s.text = result;
  script_.push_back(std::move(s));
  return *this;
}

ScriptedPrompts& ScriptedPrompts::ExpectOpenFile(std::optional<std::string> path, const std::string& filter) {
  // An empty match occurs at position 0 of any string, so file dialog steps accept any title.
  Step s{"open", ""};
  s.path = std::move(path);
  s.text = filter;
  script_.push_back(std::move(s));
  return *this;
}

ScriptedPrompts& ScriptedPrompts::ExpectOpenFiles(std::vector<std::string> paths) {
  Step s{"openmany", ""};
  s.paths = std::move(paths);
  script_.push_back(std::move(s));
  return *this;
}

ScriptedPrompts& ScriptedPrompts::ExpectSaveFile(std::optional<std::string> path) {
  Step s{"save", ""};
  s.path = std::move(path);
  script_.push_back(std::move(s));
  return *this;
}

ScriptedPrompts& ScriptedPrompts::ExpectFolder(std::optional<std::string> path) {
  Step s{"folder", ""};
  s.path = std::move(path);
  script_.push_back(std::move(s));
  return *this;
}

ScriptedPrompts& ScriptedPrompts::ExpectExec(const std::string& dialogName, std::function<int(ModalDialog&)> handler) {
  // The dialog name is matched as a substring of DialogName(), like the text of every other kind.
  Step s{"exec", dialogName};
  s.handler = std::move(handler);
  script_.push_back(std::move(s));
  return *this;
}

ScriptedPrompts& ScriptedPrompts::ExpectShell(const std::string& targetPart, bool result) {
  Step s{"shell", targetPart};
  s.result = result;
  script_.push_back(std::move(s));
  return *this;
}

ScriptedPrompts& ScriptedPrompts::ExpectOpenDocument(const std::string& filePart, const std::string& mimeType,
                                                     bool result) {
  Step s{"document", filePart};
  s.text = mimeType;
  s.result = result;
  script_.push_back(std::move(s));
  return *this;
}

ScriptedPrompts::Step ScriptedPrompts::Next(const std::string& kind, const std::string& asked) {
  // On an empty script this returns a Step of the asked kind with default fields (answer Ok, empty
  // text, no path, no handler, result true), so the caller still gets a usable reply after the
  // failure is recorded.
  if (script_.empty()) {
    ADD_FAILURE() << "unexpected " << kind << ": \"" << asked << "\"";
    return Step{kind, ""};
  }
  // The front step is consumed even when the checks below fail, so the next question meets the
  // step after it.
  Step s = std::move(script_.front());
  script_.pop_front();
  EXPECT_EQ(s.kind, kind) << "asked: \"" << asked << "\"";
  // Matching is by substring: a step scripted with "delete" accepts any asked text that contains
  // it.
  EXPECT_NE(asked.find(s.match), std::string::npos) << "expected \"" << s.match << "\" in \"" << asked << "\"";
  return s;
}

MsgAnswer ScriptedPrompts::Message(const MessageBoxRequest& r) {
  // The Asked fields are filled in declaration order: kind, text, title, icon, buttons, default
  // answer, file request.
  asked_.push_back({"message", r.text, r.title, r.icon, r.buttons, r.defaultAnswer, {}});
  return Next("message", r.text).answer;
}

int ScriptedPrompts::Choose(const ChoiceRequest& r) {
  // A choice has no MsgButtons or default answer, so fixed Ok values fill those fields, and the
  // request's captions go into choices.
  asked_.push_back({"choice", r.text, r.title, r.icon, MsgButtons::Ok, MsgAnswer::Ok, {}, r.buttons});
  const Step s = Next("choice", r.text);
  // The button is found by position: with buttons {"Yes","No","Cancel"}, a scripted "No" returns
  // 1.
  for (size_t i = 0; i < r.buttons.size(); ++i)
    if (r.buttons[i] == s.text) return static_cast<int>(i);
  // An empty scripted caption stands for the user escaping and is not reported. Either way, the
  // request's escapeButton is the answer.
  if (!s.text.empty()) ADD_FAILURE() << "no button \"" << s.text << "\" in \"" << r.text << "\"";
  return r.escapeButton;
}

std::string ScriptedPrompts::InputBox(const std::string& caption, const std::string& prompt, const std::string& def) {
  Asked asked{"input", prompt, caption, MsgIcon::None, MsgButtons::OkCancel, MsgAnswer::Ok, {}};
  asked.defaultText = def;
  asked_.push_back(std::move(asked));
  Step s = Next("input", prompt);
  // A step of another kind carries no input text, so the default that was offered comes back, as
  // if the box had been accepted unchanged.
  return s.kind == "input" ? s.text : def;
}

std::optional<std::string> ScriptedPrompts::OpenFile(const FileDialogRequest& r) {
  Asked asked{"open", r.title, {}, MsgIcon::None, MsgButtons::Ok, MsgAnswer::Ok, r};
  asked.file.filterChoice = nullptr;  // it outlives the request
  // filterShown keeps the value the caller's string held when the question came, before the
  // scripted choice below may overwrite it.
  if (r.filterChoice) asked.filterShown = *r.filterChoice;
  asked_.push_back(std::move(asked));
  Step s = Next("open", r.title);
  // A scripted filter is written back only when a path is also chosen; an open without a path
  // leaves the caller's filter as it was.
  if (!s.text.empty()) {
    EXPECT_NE(r.filterChoice, nullptr) << "a filter was to be chosen";
    if (r.filterChoice && s.path) *r.filterChoice = s.text;
  }
  return s.path;
}

std::vector<std::string> ScriptedPrompts::OpenFiles(const FileDialogRequest& r) {
  asked_.push_back({"openmany", r.title, {}, MsgIcon::None, MsgButtons::Ok, MsgAnswer::Ok, r});
  return Next("openmany", r.title).paths;
}

std::optional<std::string> ScriptedPrompts::SaveFile(const FileDialogRequest& r) {
  asked_.push_back({"save", r.title, {}, MsgIcon::None, MsgButtons::Ok, MsgAnswer::Ok, r});
  return Next("save", r.title).path;
}

std::optional<std::string> ScriptedPrompts::ChooseFolder(const std::string& title, const std::string& start) {
  // ChooseFolder has no request of its own, so one is built here, and Asked.file records the title
  // and the starting folder.
  FileDialogRequest r;
  r.title = title;
  r.directory = start;
  asked_.push_back({"folder", title, {}, MsgIcon::None, MsgButtons::Ok, MsgAnswer::Ok, r});
  return Next("folder", title).path;
}

int ScriptedPrompts::Exec(ModalDialog& dialog) {
  asked_.push_back({"exec", dialog.DialogName(), {}, MsgIcon::None, MsgButtons::Ok, MsgAnswer::Ok, {}});
  Step s = Next("exec", dialog.DialogName());
  // With no handler, including the default step of an empty script, the dialog is left untouched
  // and counts as cancelled.
  return s.handler ? s.handler(dialog) : kModalCancel;
}

bool ScriptedPrompts::ShellOpen(const std::string& target) {
  asked_.push_back({"shell", target, {}, MsgIcon::None, MsgButtons::Ok, MsgAnswer::Ok, {}});
  // The result is true unless a step set it false, so an unexpected shell open still reports
  // success after its failure is recorded.
  return Next("shell", target).result;
}

bool ScriptedPrompts::OpenDocument(const std::string& file, const std::string& mimeType) {
  Asked asked{"document", file, {}, MsgIcon::None, MsgButtons::Ok, MsgAnswer::Ok, {}};
  asked.mimeType = mimeType;
  asked_.push_back(std::move(asked));
  const Step s = Next("document", file);
  // The MIME type must match exactly, while the file only has to contain the scripted part.
  EXPECT_EQ(mimeType, s.text) << "the MIME type of " << file;
  return s.result;
}
