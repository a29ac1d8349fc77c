// The document file rule and the id allocation shared by every operation on a
// library. A document's file is <document folder> + Mc + "_" + ID + ".doc" or
// ".xls"; all documents of a library lie flat in its one folder. A name that cannot
// stand as a file inside that folder (it holds "/", or the file name would be too
// long) gives no file: such a document has no file, and nothing outside the folder
// is touched.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "store/records.h"

class Library;

// ".doc" for DtDoc, ".xls" for DtXls, empty for a folder.
std::string DocExtension(TDocType kind);

// libFolder is a full folder path ending in "/". Empty when there is no such file.
std::string DocFileName(const std::string& libFolder, const std::string& mc, int32_t id, TDocType kind);

// Chooses the id for a new document of the given name and kind: advances a counter
// at 0 once, then skips ids whose file already exists in libFolder. The caller
// advances the counter past the id when it keeps the document.
int32_t AllocDocId(tvrlist& root, const std::string& libFolder, const std::string& mc, TDocType kind);

// Refuses (with a message) a name holding "/" and, for a document, a name too long
// to stand in a document's file name whatever its id (DocNameFits).
bool NameAccepted(const std::string& name, bool document);
bool DocNameFits(const std::string& name);

// The record whose document file would bear that name, when the name has the form
// DocFileName gives: NAME_ID.doc or NAME_ID.xls, the id written as DocFileName writes it.
struct DocFileParts {
  std::string name;
  int32_t id = 0;
  TDocType kind = DtFolder;
};
std::optional<DocFileParts> ParseDocFileName(const std::string& fileName);

// The document a file becomes, from its file name: the name less its last four
// characters; Word when the upper-cased extension holds "DOC", else Excel when it
// holds "XLS", else a folder (no document).
struct DocFromFile {
  std::string name;
  TDocType kind = DtFolder;
};
DocFromFile DocFromFileName(const std::string& fileName);

std::unique_ptr<TCodeOb> NewDocRecord(const std::string& name, TDocType kind, int32_t id);

// "导入文件失败，请重新导入！" (error icon): a copy of an import or export failed.
void ShowCopyFailed();

// Calls visit for every record of the list and below it, each before its children;
// a visit that answers false skips the record's children. WalkRecords<TCodeOb> hands
// out records to change.
template <class Record = const TCodeOb, class Visit>
void WalkRecords(const tvrlist* list, Visit visit) {
  std::vector<std::pair<const tvrlist*, size_t>> stack;
  if (list) stack.push_back({list, 0});
  while (!stack.empty()) {
    auto& [current, next] = stack.back();
    if (next >= current->Items().size()) {
      stack.pop_back();
      continue;
    }
    auto* record = dynamic_cast<Record*>(current->Items()[next++].get());
    if (record && visit(*record) && record->ChildList) stack.push_back({record->ChildList.get(), 0});
  }
}

// The documents of the list and of every folder below it, in the tree's top-down order.
std::vector<const TCodeOb*> DocumentsBelow(const tvrlist* list);

// The document files named by records of the library outside the subtree of `skip`,
// among the given ids: two records name one file only when their ids agree, which a
// drag with IsDelOrgNode other than 1 leaves behind.
std::set<std::string> FilesNamedElsewhere(const Library& lib, const TCodeOb* skip, const std::set<int32_t>& ids);
