// The prompts seam: every modal interaction of the programs goes through one
// interface, so that tests can answer each question in order and fail on any
// question they did not expect. The Qt implementation lives in src/shell/.
#pragma once

#include <optional>
#include <string>
#include <vector>

enum class MsgIcon { None, Information, Warning, Error, Question };
enum class MsgButtons { Ok, OkCancel, YesNo };
enum class MsgAnswer { Ok, Cancel, Yes, No };

struct MessageBoxRequest {
  std::string text;
  std::string title;
  MsgIcon icon = MsgIcon::None;
  MsgButtons buttons = MsgButtons::Ok;
  MsgAnswer defaultAnswer = MsgAnswer::Ok;
};

// A question answered with the program's own buttons, left to right.
struct ChoiceRequest {
  std::string text;
  std::string title;
  MsgIcon icon = MsgIcon::Question;
  std::vector<std::string> buttons;
  int defaultButton = 0;  // taken by Enter
  int escapeButton = 0;   // the answer when the box is closed without a button
};

struct FileDialogRequest {
  std::string title;
  std::string directory;  // initial folder
  std::string filter;     // as the program states it: "说明(*.a;*.b)|*.a;*.b|..."
  std::string fileName;   // preset name (save dialogs)
  std::string defaultSuffix;
  bool confirmOverwrite = false;  // save dialogs: ask before replacing an existing file
  // Open dialogs: when set, the description of the filter to show first; on
  // acceptance it takes the description of the filter the user chose.
  std::string* filterChoice = nullptr;
};

// One of the program's own modal windows, as the seam sees it: a name to check
// against the test script, and the real modal run.
class ModalDialog {
 public:
  virtual ~ModalDialog() = default;
  virtual std::string DialogName() const = 0;  // the class name, e.g. "TGcTzFrm"
  virtual int RunModal() = 0;                  // the real modal loop; result code
};

// Dialog results shared by the program's windows.
constexpr int kModalOk = 1;
constexpr int kModalCancel = 2;
constexpr int kModalNo = 7;

class Prompts {
 public:
  virtual ~Prompts() = default;
  virtual MsgAnswer Message(const MessageBoxRequest& request) = 0;
  // The index of the button chosen.
  virtual int Choose(const ChoiceRequest& request) = 0;
  // The modal input box: the edited text on OK, the default text on Cancel.
  virtual std::string InputBox(const std::string& caption, const std::string& prompt,
                               const std::string& defaultText) = 0;
  virtual std::optional<std::string> OpenFile(const FileDialogRequest& request) = 0;
  virtual std::vector<std::string> OpenFiles(const FileDialogRequest& request) = 0;
  virtual std::optional<std::string> SaveFile(const FileDialogRequest& request) = 0;
  virtual std::optional<std::string> ChooseFolder(const std::string& title, const std::string& start) = 0;
  // Runs a program window modally and returns its result.
  virtual int Exec(ModalDialog& dialog) = 0;
  // The desktop's "open" on a file, folder, web or mail address, or a program.
  virtual bool ShellOpen(const std::string& target) = 0;
  // Opens a document in the desktop's program for its MIME type; false when there
  // is none or it could not be started.
  virtual bool OpenDocument(const std::string& file, const std::string& mimeType) = 0;
};

// The process-wide seam. SetPrompts does not take ownership.
Prompts& GetPrompts();
void SetPrompts(Prompts* prompts);

// Shorthand for the common message box.
MsgAnswer ShowMessage(const std::string& text, const std::string& title, MsgIcon icon = MsgIcon::None,
                      MsgButtons buttons = MsgButtons::Ok, MsgAnswer defaultAnswer = MsgAnswer::Ok);

// Titles used across the program.
inline const char* const kTitleMorv = "Morv 提示";
