#include "library/docfiles.h"

#include <charconv>

#include "library/library.h"
#include "platform/fsops.h"
#include "platform/prompts.h"
#include "platform/text.h"

namespace {

// The longest id in decimal: a document name must leave room for it in its file name.
constexpr const char* kWidestId = "2147483647";

}  // namespace

std::string DocExtension(TDocType kind) {
  switch (kind) {
    case DtDoc:
      return ".doc";
    case DtXls:
      return ".xls";
    default:
      return "";
  }
}

std::string DocFileName(const std::string& libFolder, const std::string& mc, int32_t id, TDocType kind) {
  const std::string ext = DocExtension(kind);
  if (ext.empty() || libFolder.empty()) return "";
  const std::string name = mc + "_" + std::to_string(id) + ext;
  if (!IsSafeFileName(name)) return "";
  return libFolder + name;
}

int32_t AllocDocId(tvrlist& root, const std::string& libFolder, const std::string& mc, TDocType kind) {
  if (GetMaxId(root) == 0) IncMaxId(root);
  for (;;) {
    const std::string path = DocFileName(libFolder, mc, GetMaxId(root), kind);
    if (path.empty() || !FileExists(path)) return GetMaxId(root);
    IncMaxId(root);
  }
}

bool NameAccepted(const std::string& name, bool document) {
  if (name.find('/') != std::string::npos) {
    ShowMessage("名称中不能含有“/”字符，请重新输入！", kTitleMorv, MsgIcon::Warning);
    return false;
  }
  if (document && !DocNameFits(name)) {
    ShowMessage("名称太长，无法作为文档的文件名，请缩短名称！", kTitleMorv, MsgIcon::Warning);
    return false;
  }
  return true;
}

bool DocNameFits(const std::string& name) { return IsSafeFileName(name + "_" + kWidestId + ".doc"); }

std::optional<DocFileParts> ParseDocFileName(const std::string& fileName) {
  const size_t underscore = fileName.rfind('_');
  if (underscore == std::string::npos || fileName.size() < underscore + 6) return std::nullopt;  // a digit, ".doc"
  const size_t dot = fileName.size() - 4;
  DocFileParts parts;
  parts.kind = fileName.compare(dot, 4, DocExtension(DtDoc)) == 0   ? DtDoc
               : fileName.compare(dot, 4, DocExtension(DtXls)) == 0 ? DtXls
                                                                    : DtFolder;
  const std::string digits = fileName.substr(underscore + 1, dot - underscore - 1);
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), parts.id);
  // Only the id as DocFileName writes it: no plus sign, leading zeros or blanks.
  if (parts.kind == DtFolder || error != std::errc() || end != digits.data() + digits.size() ||
      std::to_string(parts.id) != digits) {
    return std::nullopt;
  }
  parts.name = fileName.substr(0, underscore);
  return parts;
}

DocFromFile DocFromFileName(const std::string& fileName) {
  DocFromFile doc;
  doc.name = Utf8DropLast(fileName, 4);
  const size_t dot = fileName.rfind('.');
  const std::string ext = dot == std::string::npos ? std::string() : AsciiUpper(fileName.substr(dot));
  if (ext.find("DOC") != std::string::npos)
    doc.kind = DtDoc;
  else if (ext.find("XLS") != std::string::npos)
    doc.kind = DtXls;
  return doc;
}

std::unique_ptr<TCodeOb> NewDocRecord(const std::string& name, TDocType kind, int32_t id) {
  auto record = std::make_unique<TCodeOb>();
  record->Mc = name;
  record->NodeStyle = kind;
  record->ID = id;
  return record;
}

void ShowCopyFailed() { ShowMessage("导入文件失败，请重新导入！", kTitleMorv, MsgIcon::Error); }

std::vector<const TCodeOb*> DocumentsBelow(const tvrlist* list) {
  std::vector<const TCodeOb*> documents;
  WalkRecords(list, [&](const TCodeOb& record) {
    // Folders are walked into; anything that is not a folder is listed as a document.
    if (record.NodeStyle == DtFolder) return true;
    documents.push_back(&record);
    return false;
  });
  return documents;
}

std::set<std::string> FilesNamedElsewhere(const Library& lib, const TCodeOb* skip, const std::set<int32_t>& ids) {
  std::set<std::string> named;
  if (ids.empty()) return named;
  WalkRecords(&lib.Records(), [&](const TCodeOb& record) {
    if (&record == skip) return false;
    if (record.IsDocument() && ids.count(record.ID)) named.insert(lib.DocFile(record));
    return true;
  });
  return named;
}
