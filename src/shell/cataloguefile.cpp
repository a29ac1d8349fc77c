/*
 * Saves the catalogue of libraries while watching for another program having written the catalogue
 * file since this program last read or wrote it. RememberCatalogueFile records the file stamp, the
 * entry names and the password as App().CatalogueRead. SaveCatalogue compares the file's stamp
 * with that record and, when the file has changed, asks whether to overwrite, merge or reload.
 * Merge and reload first read the other program's file; one that cannot be read is renamed aside,
 * and this program's catalogue is written. Every successful write or reload ends with
 * RememberCatalogueFile, so the next save compares against what is now on disk.
 */
#include "shell/cataloguefile.h"

#include <QDateTime>
#include <set>

#include "platform/fsops.h"
#include "platform/prompts.h"
#include "shell/appstate.h"
#include "shell/credate.h"
#include "shell/savefailure.h"
#include "store/storefile.h"

namespace {

std::set<std::string> NamesOf(const TGcList& list) {
  std::set<std::string> names;
  for (int i = 0; i < list.Count(); ++i) names.insert(list.GetObject(i)->Mc);
  return names;
}

// An empty password when the list has no attribute object.
std::string PasswordOf(const TGcList& list) { return list.GetAttOb() ? list.GetAttOb()->PassWord : std::string(); }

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
  // Merge is both the default and the Escape answer.
  question.defaultButton = question.escapeButton = kMerge;
  // The chosen button's index maps onto Answer in the order of the buttons above.
  return static_cast<Answer>(GetPrompts().Choose(question));
}

// The other program's version, null when it cannot be read: it is then kept beside
// under a name of its own, and this program's version is written.
std::unique_ptr<TGcList> ReadTheirs(const std::string& file) {
  auto theirs = std::make_unique<TGcList>();
  std::string reason = "密码不正确或未输入";
  try {
    // LoadFile answering false keeps the default reason, a wrong or missing password; an exception
    // replaces it with its own text.
    if (LoadFile(*theirs, file, false)) return theirs;
  } catch (const std::exception& error) {
    reason = error.what();
  }
  // The unreadable file is renamed beside itself, with ".other-" and the current local date and
  // time appended, so repeated saves do not collide.
  const std::string kept = file + ".other-" + QDateTime::currentDateTime().toString("yyyyMMdd-HHmmss").toStdString();
  const bool moved = RenamePath(file, kept);
  ShowMessage("其他程序写入的信息库列表文件无法读取：" + reason + "\n" +
                  (moved ? "该文件已保存为：" + kept : "该文件无法另存：" + file) + "\n将写入本程序的信息库列表。",
              kTitleMorv, MsgIcon::Error);
  // Null makes SaveCatalogue fall through and write this program's catalogue.
  return nullptr;
}

}  // namespace

void RememberCatalogueFile(const FileStamp& stamp) {
  CatalogueBase& base = App().CatalogueRead;
  base.stamp = stamp;
  base.names.clear();
  const TGcList& list = *App().GcList;
  // Names are kept in catalogue order; MergeCatalogues uses them only as a set.
  for (int i = 0; i < list.Count(); ++i) base.names.push_back(list.GetObject(i)->Mc);
  base.password = PasswordOf(list);
}

TGcOb* InsertCatalogueEntry(const std::string& name) {
  auto entry = std::make_unique<TGcOb>();
  entry->Mc = name;
  entry->CreDate = NowCreDate();
  TGcOb* raw = entry.get();
  // Inserted at index 0, so the new entry becomes the first row; GcList owns it, and the returned
  // pointer refers to the entry now held in the list.
  App().GcList->InsertOb(0, std::move(entry));
  return raw;
}

void MergeCatalogues(const CatalogueBase& base, TGcList& ours, TGcList& theirs) {
  // before is what both programs started from; a name in before that one side lacks was removed by
  // that side.
  const std::set<std::string> before(base.names.begin(), base.names.end());
  const std::set<std::string> ourNames = NamesOf(ours), theirNames = NamesOf(theirs);
  TGcList merged;
  for (int i = 0; i < ours.Count(); ++i) {
    const std::string& name = ours.GetObject(i)->Mc;
    // An entry of ours that theirs lacks counts as removed by them only when it was in the base
    // and its library file is gone; a file still on disk keeps the entry.
    const bool theyRemovedIt = before.count(name) && !FileExists(LibraryFile(name));
    // Entries that theirs also has are left for theirs to supply below. TakeOb moves the entry
    // out, so i steps back to read the entry that moved into its place.
    if (!theirNames.count(name) && !theyRemovedIt) merged.AddOb(ours.TakeOb(i--));
  }
  for (int i = 0; i < theirs.Count(); ++i) {
    const std::string& name = theirs.GetObject(i)->Mc;
    const bool weRemovedIt = before.count(name) && !ourNames.count(name);
    // Their entry stays unless this program removed it, meaning it was in the base but is not in
    // ours; their new names always stay.
    if (!weRemovedIt) merged.AddOb(theirs.TakeOb(i--));
  }
  while (ours.Count() > 0) ours.DeleteOb(0);
  while (merged.Count() > 0) ours.AddOb(merged.TakeOb(0));
  // A password still equal to the base means this program did not change it, so theirs is taken
  // when they have one; otherwise ours stays.
  if (PasswordOf(ours) == base.password && theirs.AttOb) ours.AttOb = std::move(theirs.AttOb);
}

bool SaveCatalogue() {
  AppState& app = App();
  // Without a loaded catalogue nothing is written, and the save counts as failed.
  if (!app.GcList) return false;
  // Another program holds the application folder: it writes the catalogue.
  if (app.ReadOnly) return true;
  const std::string file = CatalogueFile();
  if (ChangedSince(file, app.CatalogueRead.stamp)) {
    const Answer answer = AskWhatToDo();
    if (answer != kOverwrite) {
      // The stamp is taken before reading, so a write by the other program during the read shows
      // up at the next save.
      const FileStamp read = StampOf(file);
      if (std::unique_ptr<TGcList> theirs = ReadTheirs(file)) {
        if (answer == kReload) {
          // Reload replaces the whole catalogue with theirs and writes nothing.
          app.GcList = std::move(theirs);
          RememberCatalogueFile(read);
          return true;
        }
        MergeCatalogues(app.CatalogueRead, *app.GcList, *theirs);
      }
    }
  }
  // Overwrite, merge and an unreadable file all end here.
  if (SaveFile(*app.GcList, file, kProgressMax, false)) {
    RememberCatalogueFile(StampOf(file));
    return true;
  }
  TellSaveFailure("信息库列表保存失败！");
  return false;
}
