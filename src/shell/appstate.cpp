/*
 * Holds the one AppState in a function-local static, made on the first call to App(), with the
 * free functions built on it. The path helpers all derive from AppDir through AppFolder, so they
 * only make sense once AppDir is set. The two window pointers are not owned: DropWorkspace and
 * Reset only clear them.
 */
#include "shell/appstate.h"

#include "library/conflictcopies.h"
#include "platform/prompts.h"

AppState& App() {
  static AppState state;
  return state;
}

void AppState::DropWorkspace() {
  if (!TxtFrm) return;
  // Cleared right after, so later checks of TxtFrm do not reach the destroyed window.
  TxtFrm->DestroyWithoutClose();
  TxtFrm = nullptr;
}

void AppState::BecomeReadOnly() {
  ReadOnly = true;
  if (GcList) GcList->SetReadOnly(true);
  if (CurLib) CurLib->SetReadOnly(true);
  if (TxtFrm) TxtFrm->ShowReadOnlyLibrary();
  if (MainFrm) MainFrm->ShowFolderReadOnly();
}

void AppState::ReplaceOpenLibrary(std::unique_ptr<Library> lib) {
  DropWorkspace();
  CurLib = std::move(lib);
  // Only a non-empty HeadPassword is kept; reopening a library of the same name overwrites its
  // earlier entry.
  if (CurLib && !CurLib->Records().HeadPassword.empty())
    OpenedPasswords[CurLib->Name()] = CurLib->Records().HeadPassword;
}

void AppState::ReleaseAll() {
  GcList.reset();
  CurLib.reset();
  Copied = Clipboard();
}

void AppState::Reset() {
  ReleaseAll();
  AppDir.clear();
  ResourceDir.clear();
  Installed = false;
  ReadOnly = false;
  SaveOnClose = false;
  ActivateMode = Activation::Login;
  TxtFrm = nullptr;
  MainFrm = nullptr;
  OpenedPasswords.clear();
  SelectAtOpen.reset();
}

bool IsOpenLibrary(const std::string& name) { return App().TxtFrm && App().CurLib && App().CurLib->Name() == name; }

AppFolder Folders() { return AppFolder{App().AppDir}; }
std::string DataDir() { return Folders().DataDir(); }
std::string CatalogueFile() { return Folders().CatalogueFile(); }
std::string LibraryFile(const std::string& name) { return Folders().LibraryFile(name); }
std::string LibraryFolder(const std::string& name) { return Folders().LibraryFolder(name); }
std::string SettingsFile() { return Folders().SettingsFile(); }

bool SaveCatalogue() { return App().GcList && App().GcList->Save(); }

void JoinCatalogueConflictCopies() {
  if (!App().GcList) return;
  // A failed search counts as no copies; only catalogue copies are merged, in the order they were
  // found.
  for (const ConflictCopy& copy : FindDataFolderConflictCopies(DataDir()).value_or(std::vector<ConflictCopy>{}))
    if (copy.kind == ConflictCopy::Kind::Catalogue) App().GcList->MergeConflictCopy(copy.copy);
}

bool MayDropUnsavedChanges() {
  const Library* lib = App().CurLib.get();
  // With no workspace, no library or no changes there is nothing to lose, so the answer is true
  // without asking.
  if (!App().TxtFrm || !lib || !lib->Modified()) return true;
  return ShowMessage("信息库「" + lib->Name() + "」有未保存的修改，确定不保存就退出吗？", kTitleMorv, MsgIcon::Question,
                     MsgButtons::YesNo, MsgAnswer::No) == MsgAnswer::Yes;
}
