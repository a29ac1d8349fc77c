// The library catalogue, free of Qt: the list of libraries of an application folder
// (XxkList.mrv in its data folder), what that file held when it was last read or
// written, and every rule on its entries and on the libraries as a whole. The
// ledger, the new-library dialog, the login windows and the picker ask what must be
// asked, call these and show the list again; each operation tells its failures
// through the prompts seam and answers whether anything changed.
//
// Entries are addressed by their index in the list, as the grid's rows show them.
#pragma once

#include <memory>
#include <string>

#include "cataloguecore/cataloguedates.h"
#include "cataloguecore/cataloguemerge.h"
#include "library/appfolder.h"
#include "store/records.h"

class Catalogue {
 public:
  // A catalogue holding list, read from no file: the first save writes it unasked.
  Catalogue(AppFolder folders, std::unique_ptr<TGcList> list);

  // Reads the catalogue file of the folders. A file that is there but cannot be read
  // (damaged, a refused or wrong password, an unknown class) is never written over:
  // it is kept beside as XxkList.mrv.damaged-DATE, the user is told, and the list is
  // made anew from the library files of the data folder (name from the file name,
  // date from the file's time), so that no library is lost from view.
  static std::unique_ptr<Catalogue> Load(const AppFolder& folders);

  const AppFolder& Folders() const { return folders_; }
  const TGcList& List() const { return *list_; }
  int Count() const { return list_->Count(); }
  // Null outside the list.
  const TGcOb* Entry(int index) const { return list_->GetObject(index); }
  // Index of the first entry named exactly name, -1 when there is none.
  int Find(const std::string& name) const;

  // A new entry at the top: the name as given, Id 0.
  void Add(const std::string& name, double creDate = NowCreDate());

  // Another program holds the application folder: it writes the catalogue, and Save
  // leaves the file alone.
  void SetReadOnly(bool readOnly) { readOnly_ = readOnly; }

  // Whether the entry's library file is there to be opened. When it is not (no
  // entry, or a name without a file) the user is told and the entry is dropped,
  // unless keepEntry.
  bool CheckLibraryFile(int index, bool keepEntry);

  enum class Creation { Made, Exists, Failed };
  // A new library: its file (an empty library) is written before its entry is
  // listed at the top, so that a failed write changes nothing; its document folder
  // is made, or used when it is there already (one that cannot be made is told, and
  // the library is made all the same).
  Creation Create(const std::string& name);

  // Moves the entry's library file and document folder into the library bin
  // (librarybin.h) and drops the entry. A name that cannot stand as a file owns
  // nothing on disk: only its entry goes.
  bool Delete(int index);

  // Renames the entry and its library's document folder and file. A file rename that
  // fails puts the folder back.
  bool Rename(int index, const std::string& newName);

  // Whether the entry names a library that can be exported (a usable name).
  bool CanExport(int index) const;
  // Copies the entry's library file to the path chosen (".xxk" added when the path
  // has none), after asking before it replaces a file, and its document folder beside
  // it, named as the copy.
  bool Export(int index, const std::string& chosen);
  // Lists the library file source (with its document folder beside it) at the top,
  // copied into the data folder; a library file of that name lying there unlisted is
  // listed as it is. A listed name is refused.
  bool Import(const std::string& source);

  // Swaps the entry with the one above or below it.
  bool MoveUp(int index);
  bool MoveDown(int index);

  // Puts the library of a library bin item back and lists it again with the date its
  // entry had; an entry still listed under its name takes that date. The index of its
  // entry, -1 when nothing was restored.
  int RestoreFromBin(const std::string& itemId);

  // Writes the catalogue file (unless read-only). A file another program wrote since it was read is not
  // written over unasked: the user chooses 覆盖, 合并 (MergeCatalogues) or 重新载入
  // (the list becomes the file's). A failed write is told with the path and the reason.
  bool Save();

  // Joins a file synchroniser's conflict copy of the catalogue file into the list
  // (JoinCatalogueCopy, catalogueconflict.h), saves it, and keeps the copy under
  // another name (MergedCopyName) so that it is not found again; nothing is
  // deleted. A copy that cannot be read is told and left as it is, and so is every
  // copy while another program holds the folder, or when the save was answered
  // 重新载入. Whether the copy was joined and set aside.
  bool MergeConflictCopy(const std::string& copyPath);

  // The login password: empty means no login.
  bool HasLogin() const;
  // At start: the wrong answers counted from the first again.
  void ResetLoginAttempts();
  enum class Login { Passed, Wrong, Refused };
  // Checks a typed password against the stored one; a stored plain password is
  // replaced by its verifier when it matches. A wrong answer is told and counted; the
  // third is Refused (the program ends). Without a login anything passes.
  Login CheckLogin(const std::string& typed);
  enum class PasswordChange { Changed, WrongOld, Differs, NotMade };
  // The old password must match (only an empty one when none is stored) and the new
  // one be typed twice alike; the new one is kept without its outer blanks, as a
  // verifier, and an empty one removes the login. Refusals are told.
  PasswordChange ChangePassword(const std::string& old, const std::string& fresh, const std::string& again);

 private:
  // The list is the content of the catalogue file of that stamp.
  void Remember(const FileStamp& stamp);
  TGcAttOb& Attributes();
  // The entry at the top, not yet written.
  void Insert(const std::string& name, double creDate);
  // Writes a change of the list; a failed write is told and the change stays made.
  bool Changed();

  AppFolder folders_;
  std::unique_ptr<TGcList> list_;
  CatalogueBase read_;
  bool readOnly_ = false;
};
