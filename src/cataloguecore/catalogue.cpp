// The catalogue's list and its file: reading, the entries, and the save that
// notices another program's version.
#include "cataloguecore/catalogue.h"

#include <ctime>
#include <utility>

#include "cataloguecore/catalogueread.h"
#include "library/library.h"
#include "platform/fsops.h"
#include "platform/prompts.h"
#include "store/savefailure.h"
#include "store/storefile.h"

namespace {

// The name of a file kept aside: file + "." + why + "-yyyyMMdd-HHmmss", local time.
std::string KeptAsideName(const std::string& file, const std::string& why) {
  // localtime_r gives the local calendar time, and strftime writes it as fifteen characters, which
  // fit the 32-byte buffer with its terminator; the result is the file name followed by ".", the
  // reason, "-" and that stamp.
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char when[32];
  std::strftime(when, sizeof when, "%Y%m%d-%H%M%S", &local);
  return file + "." + why + "-" + when;
}

// The values 0, 1 and 2 follow the order of the three buttons, so the index Choose answers maps
// straight onto them.
enum Answer { kOverwrite, kMerge, kReload };

Answer AskWhatToDo() {
  ChoiceRequest question;
  question.text =
      "信息库列表文件在本程序读取之后已被其他程序修改。\n\n"
      "覆盖：写入本程序的信息库列表，其他程序的修改将丢失。\n"
      "合并：保留其他程序加入的信息库，再加入本程序的修改，不丢失任何信息库。\n"
      "重新载入：放弃本程序对信息库列表的修改，重新读取信息库列表文件。";
  question.title = kTitleMorv;
  question.icon = MsgIcon::Warning;
  question.buttons = {"覆盖", "合并", "重新载入"};
  // Closing or escaping the prompt gives merge, the choice that keeps the libraries of both
  // versions.
  question.defaultButton = question.escapeButton = kMerge;
  return static_cast<Answer>(GetPrompts().Choose(question));
}

// The other program's version, null when it cannot be read: it is then kept beside
// under a name of its own, and this program's version is written.
std::unique_ptr<TGcList> ReadTheirs(const std::string& file) {
  auto theirs = std::make_unique<TGcList>();
  // This reason stands when LoadFile answers false without throwing; an exception's text replaces
  // it.
  std::string reason = "密码不正确或未输入";
  try {
    if (LoadFile(*theirs, file, false)) return theirs;
  } catch (const std::exception& error) {
    reason = error.what();
  }
  // The unreadable version is renamed rather than written over, so its content survives when Save
  // goes on to write this program's list to the same path.
  const std::string kept = KeptAsideName(file, "other");
  const bool moved = RenamePath(file, kept);
  ShowMessage("其他程序写入的信息库列表文件无法读取：" + reason + "\n" +
                  (moved ? "该文件已保存为：" + kept : "该文件无法另存：" + file) + "\n将写入本程序的信息库列表。",
              kTitleMorv, MsgIcon::Error);
  return nullptr;
}

}  // namespace

Catalogue::Catalogue(AppFolder folders, std::unique_ptr<TGcList> list)
    : folders_(std::move(folders)), list_(std::move(list)) {}

// On a clean read the stamp taken before reading becomes the base. On a damaged read the file is
// moved aside, and the list rebuilt from library files is kept; the stamp is then taken again, of
// the path as it stands after the move.
std::unique_ptr<Catalogue> Catalogue::Load(const AppFolder& folders) {
  CatalogueRead read = ReadCatalogue(folders.DataDir());
  auto catalogue = std::make_unique<Catalogue>(folders, std::move(read.list));
  if (read.damage.empty()) {
    catalogue->Remember(read.stamp);
    return catalogue;
  }
  const std::string file = folders.CatalogueFile();
  const std::string kept = KeptAsideName(file, "damaged");
  const bool moved = RenamePath(file, kept);
  catalogue->Remember(StampOf(file));
  ShowMessage("信息库列表文件无法读取：" + read.damage + "\n" +
                  (moved ? "原文件已保存为：" + kept : "原文件无法另存：" + file + "\n" + LastFileError()) +
                  "\n信息库列表已按信息库文件重新建立。",
              kTitleMorv, MsgIcon::Error);
  return catalogue;
}

// Records the stamp, the names and the password as the base that Save compares and merges against;
// it must follow every read, write or reload so that the base matches the file.
void Catalogue::Remember(const FileStamp& stamp) {
  read_.stamp = stamp;
  read_.names.clear();
  for (int i = 0; i < list_->Count(); ++i) read_.names.push_back(list_->GetObject(i)->Mc);
  read_.password = PasswordOf(*list_);
}

// Entries that are null are skipped; the search is linear and stops at the first exact match.
int Catalogue::Find(const std::string& name) const {
  for (int i = 0; i < list_->Count(); ++i)
    if (list_->GetObject(i) && list_->GetObject(i)->Mc == name) return i;
  return -1;
}

// Only inserts at index 0; the callers (Add, RestoreFromBin) follow with Changed to write the
// list.
void Catalogue::Insert(const std::string& name, double creDate) {
  auto entry = std::make_unique<TGcOb>();
  entry->Mc = name;
  entry->CreDate = creDate;
  list_->InsertOb(0, std::move(entry));
}

void Catalogue::Add(const std::string& name, double creDate) {
  Insert(name, creDate);
  Changed();
}

// Always answers true: a failed save has been told by Save, and the change stays in memory.
bool Catalogue::Changed() {
  Save();
  return true;
}

bool Catalogue::CheckLibraryFile(int index, bool keepEntry) {
  const TGcOb* entry = Entry(index);
  const std::string name = entry ? entry->Mc : std::string();
  // A name that cannot stand as a file (a damaged or foreign catalogue) has no
  // library file either.
  if (UsableLibraryName(name) && FileExists(folders_.LibraryFile(name))) return true;
  ShowMessage("信息库文件不存在！", kTitleMorv, MsgIcon::Error);
  // The empty catalogue's row is no entry.
  if (!name.empty() && !keepEntry) {
    list_->DeleteOb(index);
    Changed();
  }
  return false;
}

bool Catalogue::MoveUp(int index) {
  // Index 0 has nothing above it; with Count 3, index 2 swaps with 1, while index 3 is refused.
  if (index < 1 || index >= Count()) return false;
  list_->Exchange(index, index - 1);
  return Changed();
}

bool Catalogue::MoveDown(int index) {
  // The last entry cannot go down: with Count 3, index 2 gives 2 + 1 >= 3 and is refused.
  if (index < 0 || index + 1 >= Count()) return false;
  list_->Exchange(index, index + 1);
  return Changed();
}

bool Catalogue::Save() {
  // Read-only answers true without touching the file, so callers treat the change as done.
  if (readOnly_) return true;
  const std::string file = folders_.CatalogueFile();
  if (ChangedSince(file, read_.stamp)) {
    const Answer answer = AskWhatToDo();
    if (answer != kOverwrite) {
      // The stamp is taken before the other version is read, as ReadCatalogue does, so a change
      // made during the read still counts as one.
      const FileStamp read = StampOf(file);
      // A null result means their file was moved aside; the code falls through and writes this
      // program's list.
      if (std::unique_ptr<TGcList> theirs = ReadTheirs(file)) {
        if (answer == kReload) {
          list_ = std::move(theirs);
          // Reload writes nothing: their list becomes ours, and its stamp becomes the base.
          Remember(read);
          return true;
        }
        // The merged list is left in list_ and written by the save below.
        MergeCatalogues(folders_, read_, *list_, *theirs);
      }
    }
  }
  if (SaveFile(*list_, file, kProgressMax, false)) {
    // The new stamp makes this write the base, so the next save does not mistake it for another
    // program's.
    Remember(StampOf(file));
    return true;
  }
  // On failure read_ keeps the old stamp, so the next save compares against the same base again.
  TellSaveFailure("信息库列表保存失败！");
  return false;
}
