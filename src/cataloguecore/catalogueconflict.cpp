// A conflict copy of the catalogue file joined into the catalogue, and set aside.
#include "cataloguecore/catalogueconflict.h"

#include <algorithm>
#include <exception>
#include <iterator>
#include <set>
#include <vector>

#include "cataloguecore/catalogue.h"
#include "cataloguecore/cataloguemerge.h"
#include "platform/fsops.h"
#include "platform/prompts.h"
#include "store/storefile.h"

void JoinCatalogueCopy(const AppFolder& folders, TGcList& ours, TGcList& copy) {
  // What one side lists alone and whose file is gone stands for the common version
  // neither side has: MergeCatalogues then takes it for deleted by the other side.
  const std::set<std::string> ourNames = NamesOf(ours), copyNames = NamesOf(copy);
  std::vector<std::string> alone;
  std::set_symmetric_difference(ourNames.begin(), ourNames.end(), copyNames.begin(), copyNames.end(),
                                std::back_inserter(alone));
  CatalogueBase base;
  for (const std::string& name : alone)
    if (!FileExists(folders.LibraryFile(name))) base.names.push_back(name);
  // The copy stands first, as this program's version would: a library both list
  // keeps the entry of the second, ours, and the copy's own go on top. Of the
  // passwords the first list's is kept when it differs from the base's, else the
  // second's taken: ours whenever it has one.
  base.password = PasswordOf(ours).empty() ? "" : PasswordOf(copy);
  MergeCatalogues(folders, base, copy, ours);
  while (ours.Count() > 0) ours.DeleteOb(0);
  while (copy.Count() > 0) ours.AddOb(copy.TakeOb(0));
  ours.AttOb = std::move(copy.AttOb);
}

std::string MergedCopyName(const std::string& copyPath) {
  std::string name = copyPath + ".merged";
  for (int n = 2; FileExists(name) || FolderExists(name); ++n) name = copyPath + ".merged-" + std::to_string(n);
  return name;
}

bool Catalogue::MergeConflictCopy(const std::string& copyPath) {
  if (readOnly_) return false;
  TGcList copy;
  std::string reason = "密码不正确或未输入";
  bool read = false;
  try {
    read = LoadFile(copy, copyPath, false);
  } catch (const std::exception& error) {
    reason = error.what();
  }
  if (!read) {
    ShowMessage("信息库列表的冲突副本无法读取：" + reason + "\n该文件保持原样：" + copyPath, kTitleMorv,
                MsgIcon::Error);
    return false;
  }
  JoinCatalogueCopy(folders_, *list_, copy);
  const std::set<std::string> joined = NamesOf(*list_);
  if (!Save()) return false;
  // Answered 重新载入, the save dropped what was joined: the copy stays, to be joined again.
  const std::set<std::string> saved = NamesOf(*list_);
  if (!std::includes(saved.begin(), saved.end(), joined.begin(), joined.end())) return false;
  if (RenamePath(copyPath, MergedCopyName(copyPath))) return true;
  ShowMessage("信息库列表的冲突副本已合并，但无法改名：" + LastFileError(), kTitleMorv, MsgIcon::Warning);
  return false;
}
