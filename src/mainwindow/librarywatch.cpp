// The open library's file watched while the library is open: a change made by
// another program (a sync tool, a copy over it) is shown at once in the status bar,
// and when the window is next activated the user is asked whether to read the file
// again. A save checks the file again anyway (shell/librarysave.h).
#include <QFileSystemWatcher>
#include <QLabel>

#include "mainwindow/mainwindow.h"
#include "platform/fsops.h"
#include "platform/prompts.h"
#include "shell/cataloguegrid.h"
#include "workspace/openworkspace.h"

namespace {

const char* const kChangedNotice = "信息库文件已被其他程序修改";

}  // namespace

void TMainFrm::OpenWorkspace() {
  OpenWorkspaceWindow(MdiArea);
  if (!libraryWatch_->files().isEmpty()) libraryWatch_->removePaths(libraryWatch_->files());
  if (App().CurLib) libraryWatch_->addPath(QString::fromStdString(App().CurLib->File()));
  ShowChangedOutside(false);
}

void TMainFrm::ShowChangedOutside(bool changed) {
  reloadPending_ = changed;
  StatusPanel2->setText(changed ? kChangedNotice : "");
  StatusPanel2->setAccessibleName(StatusPanel2->text());
  StatusPanel2->setVisible(changed);
}

void TMainFrm::LibraryFileChanged(const std::string& path) {
  // A file replaced by renaming another over it is watched no more: watch the new one.
  if (FileExists(path) && !libraryWatch_->files().contains(QString::fromStdString(path)))
    libraryWatch_->addPath(QString::fromStdString(path));
  const Library* lib = App().CurLib.get();
  // This program's own saves change the file too; the library knows their stamps.
  if (App().TxtFrm && lib && lib->File() == path && lib->ChangedOnDisk()) ShowChangedOutside(true);
}

void TMainFrm::AskReloadChangedLibrary() {
  reloadPending_ = false;
  const Library* lib = App().CurLib.get();
  if (!App().TxtFrm || !lib || !lib->ChangedOnDisk()) {
    ShowChangedOutside(false);
    return;
  }
  std::string text = "信息库「" + lib->Name() + "」的文件已被其他程序修改，是否重新载入？";
  if (lib->Modified()) text += "\n本程序中未保存的修改将丢失。";
  const MsgAnswer answer = ShowMessage(text, kTitleMorv, MsgIcon::Question, MsgButtons::YesNo,
                                       lib->Modified() ? MsgAnswer::No : MsgAnswer::Yes);
  // Kept: the status bar goes on telling it, and the next save asks again.
  if (answer == MsgAnswer::Yes) OpenLibraryAgain(lib->Name());
}

void TMainFrm::OpenLibraryAgain(std::string name) {
  std::unique_ptr<Library> lib;
  if (!LoadListedLibrary(name, lib) || !lib) return;
  if (!lib->Records().GetAttOb()) lib->Records().AttOb = std::make_unique<TAttOb>();
  App().ReplaceOpenLibrary(std::move(lib));
  OpenWorkspace();
}
