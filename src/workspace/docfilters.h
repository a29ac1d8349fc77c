// The kinds of file the import dialogs offer, in the order they offer them, and
// the filter the user chose last (kept for the session, shared by the import and
// the batch import). Extensions match in any letter case.
#pragma once

#include <string>
#include <vector>

struct DocFilter {
  std::string caption;
  std::vector<std::string> extensions;  // lower case, the dot included; empty: every file
};

// "所有支持的文档", Word, Excel, presentations, PDF, pictures, "所有文件 (*)".
const std::vector<DocFilter>& ImportFilters();
// The filters in the program's dialog form ("说明|*.a;*.b|...").
std::string ImportFilterString();
bool PassesFilter(const DocFilter& filter, const std::string& fileName);

// The index in ImportFilters() of the filter chosen last, 0 at first.
int LastImportFilter();
void RememberImportFilter(int index);
// The index of the filter of that caption, -1 for none.
int ImportFilterIndex(const std::string& caption);

// Whether files of that extension are office documents (Word, Excel, presentations),
// which LibreOffice opens.
bool IsOfficeExtension(const std::string& ext);

// The save dialog's filter for a document of that extension.
std::string SaveFilterFor(const std::string& ext);
