/*
 * A three-way join of two catalogue lists by library name, against the names and password of a
 * base. Entries are moved out of ours and then out of theirs into a new list, which then replaces
 * the content of ours. The password attribute comes from theirs when ours still matches the base.
 */
#include "cataloguecore/cataloguemerge.h"

#include <set>

#include "platform/fsops.h"

std::set<std::string> NamesOf(const TGcList& list) {
  std::set<std::string> names;
  for (int i = 0; i < list.Count(); ++i) names.insert(list.GetObject(i)->Mc);
  return names;
}

std::string PasswordOf(const TGcList& list) { return list.GetAttOb() ? list.GetAttOb()->PassWord : std::string(); }

void MergeCatalogues(const AppFolder& folders, const CatalogueBase& base, TGcList& ours, TGcList& theirs) {
  const std::set<std::string> before(base.names.begin(), base.names.end());
  const std::set<std::string> ourNames = NamesOf(ours), theirNames = NamesOf(theirs);
  TGcList merged;
  for (int i = 0; i < ours.Count(); ++i) {
    const std::string& name = ours.GetObject(i)->Mc;
    const bool theyRemovedIt = before.count(name) && !FileExists(folders.LibraryFile(name));
    // An entry that theirs also lists is skipped here and taken from theirs below. The i-- is
    // needed because TakeOb removes the entry and shifts the rest down.
    if (!theirNames.count(name) && !theyRemovedIt) merged.AddOb(ours.TakeOb(i--));
  }
  for (int i = 0; i < theirs.Count(); ++i) {
    const std::string& name = theirs.GetObject(i)->Mc;
    const bool weRemovedIt = before.count(name) && !ourNames.count(name);
    if (!weRemovedIt) merged.AddOb(theirs.TakeOb(i--));
  }
  while (ours.Count() > 0) ours.DeleteOb(0);
  while (merged.Count() > 0) ours.AddOb(merged.TakeOb(0));
  // When ours still has the base password, it counts as unchanged, and their attributes replace
  // it.
  if (PasswordOf(ours) == base.password && theirs.AttOb) ours.AttOb = std::move(theirs.AttOb);
}
