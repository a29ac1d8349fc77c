#include "library/docfiles.h"

#include <charconv>
#include <set>

#include "library/library.h"
#include "platform/fsops.h"
#include "platform/prompts.h"
#include "platform/text.h"

namespace {

// The longest id in decimal: a document name must leave room for it in its file name.
constexpr const char* kWidestId = "2147483647";

// Longer endings are parts of the name ("Report v1.2 final"), not extensions.
constexpr size_t kLongestExtension = 16;  // bytes, the dot included

// Spreadsheet extensions that do not hold "xls".
const std::set<std::string> kOtherSheets = {".ods", ".ots", ".et", ".ett", ".csv"};

bool IsExtension(const std::string& text) {
  if (text.size() < 2 || text.size() > kLongestExtension || text[0] != '.') return false;
  for (size_t i = 1; i < text.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c <= ' ' || c == '.' || c == '/' || c == 0x7F) return false;
  }
  return true;
}

// The raw ending of a file name that FileExtensionOf lower-cases.
std::string RawExtension(const std::string& fileName) {
  const size_t dot = fileName.rfind('.');
  if (dot == std::string::npos || dot == 0) return "";
  const std::string ext = fileName.substr(dot);
  return IsExtension(ext) ? ext : "";
}

// NAME_ID + ext: the parts, when the id is written as DocFileName writes it.
std::optional<DocFileParts> SplitDocFileName(const std::string& fileName, const std::string& ext) {
  const std::string stem = fileName.substr(0, fileName.size() - ext.size());
  const size_t underscore = stem.rfind('_');
  if (underscore == std::string::npos) return std::nullopt;
  const std::string digits = stem.substr(underscore + 1);
  DocFileParts parts;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), parts.id);
  // Only the id as DocFileName writes it: no plus sign, leading zeros or blanks.
  if (digits.empty() || error != std::errc() || end != digits.data() + digits.size() ||
      std::to_string(parts.id) != digits) {
    return std::nullopt;
  }
  parts.name = stem.substr(0, underscore);
  parts.kind = KindOfExtension(ext);
  parts.text = ExtensionText(parts.kind, ext);
  return parts;
}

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

std::string DocExtension(TDocType kind, const std::string& text) {
  if (text == ".") return "";
  return IsExtension(text) ? text : DocExtension(kind);
}

std::string DocExtension(const TCodeOb& record) { return DocExtension(record.NodeStyle, record.Text); }

std::string FileExtensionOf(const std::string& fileName) { return AsciiLower(RawExtension(fileName)); }

TDocType KindOfExtension(const std::string& ext) {
  // Anything holding "doc" was Word before anything holding "xls" was Excel.
  if (ext.find("doc") != std::string::npos) return DtDoc;
  return ext.find("xls") != std::string::npos || kOtherSheets.count(ext) ? DtXls : DtDoc;
}

std::string ExtensionText(TDocType kind, const std::string& ext) {
  if (ext == DocExtension(kind)) return "";
  return ext.empty() ? "." : ext;
}

std::string DocFileName(const std::string& libFolder, const std::string& mc, int32_t id, const std::string& ext) {
  if (libFolder.empty()) return "";
  const std::string name = DocFileBaseName(mc, id, ext);
  return name.empty() ? name : libFolder + name;
}

std::string DocFileBaseName(const std::string& mc, int32_t id, const std::string& ext) {
  std::string name = mc + "_" + std::to_string(id) + ext;
  return IsSafeFileName(name) ? name : std::string();
}

int32_t CounterOf(const tvrlist& root) {
  const auto* att = dynamic_cast<const TAttOb*>(root.AttOb.get());
  return att ? att->ID : 1;
}

int32_t AllocDocId(tvrlist& root, const std::string& libFolder, const std::string& mc, const std::string& ext) {
  return AllocDocId(root, mc, ext, [&libFolder](const std::string& name) {
    return !libFolder.empty() && FileExists(libFolder + name);
  });
}

int32_t AllocDocId(tvrlist& root, const std::string& mc, const std::string& ext,
                   const std::function<bool(const std::string& name)>& taken) {
  if (GetMaxId(root) == 0) IncMaxId(root);
  for (;;) {
    const std::string name = DocFileBaseName(mc, GetMaxId(root), ext);
    if (name.empty() || !taken(name)) return GetMaxId(root);
    IncMaxId(root);
  }
}

bool NameAccepted(const std::string& name) {
  if (name.find('/') == std::string::npos) return true;
  ShowMessage("名称中不能含有“/”字符，请重新输入！", kTitleMorv, MsgIcon::Warning);
  return false;
}

bool DocNameAccepted(const std::string& name, const std::string& ext) {
  if (!NameAccepted(name)) return false;
  if (DocNameFits(name, ext)) return true;
  ShowMessage("名称太长，无法作为文档的文件名，请缩短名称！", kTitleMorv, MsgIcon::Warning);
  return false;
}

bool DocNameFits(const std::string& name, const std::string& ext) {
  return IsSafeFileName(name + "_" + kWidestId + ext);
}

std::optional<DocFileParts> ParseDocFileName(const std::string& fileName) {
  // Only lower-case extensions: DocFileName writes no other. A name whose ending
  // gives no id may still be a document without extension ("v1.2_5").
  const std::string ext = RawExtension(fileName);
  if (!ext.empty() && ext == AsciiLower(ext)) {
    if (std::optional<DocFileParts> parts = SplitDocFileName(fileName, ext)) return parts;
  }
  return SplitDocFileName(fileName, "");
}

std::string FileNameAsText(const std::string& fileName) {
  if (IsValidUtf8(fileName)) return fileName;
  return Cp936ToUtf8(IsValidCp936(fileName) ? fileName : Utf8ToCp936(fileName));
}

DocFromFile DocFromFileName(const std::string& fileName) {
  const std::string ext = FileExtensionOf(fileName);
  DocFromFile doc;
  doc.name = fileName.substr(0, fileName.size() - ext.size());
  doc.kind = KindOfExtension(ext);
  doc.text = ExtensionText(doc.kind, ext);
  return doc;
}

std::unique_ptr<TCodeOb> NewDocRecord(const std::string& name, TDocType kind, int32_t id, const std::string& text) {
  auto record = std::make_unique<TCodeOb>();
  record->Mc = name;
  record->NodeStyle = kind;
  record->ID = id;
  record->Text = text;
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

const TCodeOb* FirstDocumentOfId(const tvrlist* list, int32_t id) {
  const TCodeOb* found = nullptr;
  // Answering false only skips a record's children: the walk goes on to the end.
  WalkRecords(list, [&](const TCodeOb& record) {
    if (!found && record.IsDocument() && record.ID == id) found = &record;
    return !found;
  });
  return found;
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
