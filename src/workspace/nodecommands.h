// Helpers shared by the workspace's commands on documents.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "store/records.h"

// The filter of the window's file dialogs: Word and Excel, Word, Excel.
extern const char* const kDocFileFilter;

// Refuses (with a message) a name holding "/" and, for a document, a name too long
// to stand in a document's file name whatever its id.
bool NameAccepted(const std::string& name, bool document);

// The open library's document folder, with a trailing "/".
std::string OpenLibraryFolder();
// AppDir + "SysFile/Blank.doc" or "SysFile/Blank.xls".
std::string TemplateFile(TDocType kind);

// Deletes a document record's file; a file that stays is reported ("删除文件出错！").
bool RemoveDocFile(const TCodeOb& record);

// A file copied into the library as a new document: its name (the file's name less
// its last four characters), kind and id.
struct ImportedDoc {
  std::string name;
  TDocType kind = DtFolder;
  int32_t id = 0;
};
// Copies a chosen file into the open library under a new id (not yet counted).
// Reports a failure ("导入文件失败，请重新新增文档", or a refused name) and answers none.
std::optional<ImportedDoc> ImportDocFile(const std::string& file);

std::unique_ptr<TCodeOb> NewDocRecord(const std::string& name, TDocType kind, int32_t id);
