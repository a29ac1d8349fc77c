// The document file rule and the id allocation shared by every operation on a
// library. A document's file is <document folder> + Mc + "_" + ID + its extension;
// all documents of a library lie flat in its one folder. The extension is the
// kind's own (".doc", ".xls") unless the record's Text names another: the library
// file then keeps only the two classic kinds, and a reader that knows nothing of
// other extensions still loads it. A name that cannot stand as a file inside that
// folder (it holds "/", or the file name would be too long) gives no file: such a
// document has no file, and nothing outside the folder is touched.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "store/records.h"

class Library;

// ".doc" for DtDoc, ".xls" for DtXls, empty for a folder: the kind's own extension.
std::string DocExtension(TDocType kind);

// The extension of a document's file, its dot included, empty for a file without
// one. text is the record's Text: empty for the kind's own extension, "." for none,
// else the extension itself. A Text of any other form (no program of ours writes
// one) is ignored, so a library whose Text fields another program filled still
// finds its .doc and .xls files.
std::string DocExtension(TDocType kind, const std::string& text);
std::string DocExtension(const TCodeOb& record);

// The extension of a file's name in lower case, its dot included: what follows the
// last dot, unless that dot starts the name or what follows it is too long or
// holds a blank to be an extension. Empty when the name has none.
std::string FileExtensionOf(const std::string& fileName);

// The kind a file of that extension is kept as: spreadsheets as DtXls, anything
// else (Word-like files, PDF, pictures, files without extension) as DtDoc.
TDocType KindOfExtension(const std::string& ext);

// The Text a record of that kind keeps for a file of that extension (see above).
std::string ExtensionText(TDocType kind, const std::string& ext);

// libFolder is a full folder path ending in "/"; ext as DocExtension gives it.
// Empty when there is no such file.
std::string DocFileName(const std::string& libFolder, const std::string& mc, int32_t id, const std::string& ext);
// The same file's name within the folder; empty when the name gives no file.
std::string DocFileBaseName(const std::string& mc, int32_t id, const std::string& ext);

// Ids stay below this, far enough from the end of the range that the counter can give
// one to every record of the largest library and still never wrap. The repair gives a
// document at or above it a new id and brings a counter beyond it (or below 0, after a
// wrap) back.
constexpr int32_t kIdCeiling = INT32_MAX - (int32_t(1) << 24);

// The id counter as it stands without changing the list: 1 when it has none, which
// GetMaxId would attach. A counter at 0 is advanced once before it gives an id.
int32_t CounterOf(const tvrlist& root);

// Chooses the id for a new document of the given name and extension: advances a
// counter at 0 once, then skips ids whose file already exists in libFolder. The
// caller advances the counter past the id when it keeps the document.
int32_t AllocDocId(tvrlist& root, const std::string& libFolder, const std::string& mc, const std::string& ext);
// The same where taken(name) tells whether a file of that name is in the folder, for
// a caller that listed the folder once.
int32_t AllocDocId(tvrlist& root, const std::string& mc, const std::string& ext,
                   const std::function<bool(const std::string& name)>& taken);

// Refuses (with a message) a name holding "/" and, for a document, a name too long
// to stand in a document's file name of that extension whatever its id (DocNameFits).
bool NameAccepted(const std::string& name);
bool DocNameAccepted(const std::string& name, const std::string& ext);
bool DocNameFits(const std::string& name, const std::string& ext);

// The record whose document file would bear that name, when the name has the form
// DocFileName gives: NAME_ID.EXT (the extension in lower case) or NAME_ID, the id
// written as DocFileName writes it.
struct DocFileParts {
  std::string name;
  int32_t id = 0;
  TDocType kind = DtFolder;
  std::string text;  // the record's Text
};
std::optional<DocFileParts> ParseDocFileName(const std::string& fileName);

// A file's name as text a library file keeps: the name itself when it is UTF-8, else
// read as code page 936 when it is that (as older systems wrote names), else with each
// byte that is not UTF-8 made the replacement character, as a save would make it.
std::string FileNameAsText(const std::string& fileName);

// The document any file becomes, from its file name: the name less its extension,
// the kind and Text its extension gives. For .doc and .xls files (of any letter
// case) this is the name less its last four characters, as it always was.
struct DocFromFile {
  std::string name;
  TDocType kind = DtDoc;
  std::string text;
};
DocFromFile DocFromFileName(const std::string& fileName);

std::unique_ptr<TCodeOb> NewDocRecord(const std::string& name, TDocType kind, int32_t id,
                                      const std::string& text = std::string());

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
// The first document of that id in the same order; null when there is none.
const TCodeOb* FirstDocumentOfId(const tvrlist* list, int32_t id);

// The document files named by records of the library outside the subtree of `skip`,
// among the given ids: two records name one file only when their ids agree, which a
// drag with IsDelOrgNode other than 1 leaves behind.
std::set<std::string> FilesNamedElsewhere(const Library& lib, const TCodeOb* skip, const std::set<int32_t>& ids);
