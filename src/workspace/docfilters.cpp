/*
 * Builds the import filters once and derives from them the dialog's filter string, the test of a
 * file against a filter, the office check and the save filter. The index of the filter chosen last
 * is a function-local static that lasts for the whole run.
 */
#include "workspace/docfilters.h"

#include "library/docfiles.h"
#include "platform/text.h"

namespace {

int& LastFilter() {
  static int index = 0;
  return index;
}

std::vector<DocFilter> MakeImportFilters() {
  std::vector<DocFilter> filters = {
      {"Word 文档 (*.doc *.docx *.rtf *.odt *.wps)", {".doc", ".docx", ".rtf", ".odt", ".wps"}},
      {"Excel 表格 (*.xls *.xlsx *.ods *.et *.csv)", {".xls", ".xlsx", ".ods", ".et", ".csv"}},
      {"演示文稿 (*.ppt *.pptx *.odp *.dps)", {".ppt", ".pptx", ".odp", ".dps"}},
      {"PDF 文档 (*.pdf)", {".pdf"}},
      {"图片 (*.png *.jpg *.jpeg *.tif *.tiff *.bmp *.gif)",
       {".png", ".jpg", ".jpeg", ".tif", ".tiff", ".bmp", ".gif"}},
  };
  // The combined filter gathers the extensions of all five kinds in order, from ".doc" to ".gif".
  // It goes first and the catch-all with no extensions goes last, so the kinds sit at indexes 1 to
  // 5.
  DocFilter supported{"所有支持的文档", {}};
  for (const DocFilter& filter : filters)
    supported.extensions.insert(supported.extensions.end(), filter.extensions.begin(), filter.extensions.end());
  filters.insert(filters.begin(), supported);
  filters.push_back({"所有文件 (*)", {}});
  return filters;
}

std::string Patterns(const std::vector<std::string>& extensions) {
  if (extensions.empty()) return "*";
  std::string patterns;
  // For example, {".pdf"} gives "*.pdf", {".doc", ".rtf"} gives "*.doc;*.rtf", and no extensions
  // gives "*".
  for (const std::string& ext : extensions) patterns += (patterns.empty() ? "*" : ";*") + ext;
  return patterns;
}

}  // namespace

const std::vector<DocFilter>& ImportFilters() {
  static const std::vector<DocFilter> filters = MakeImportFilters();
  return filters;
}

std::string ImportFilterString() {
  std::string filter;
  for (const DocFilter& f : ImportFilters())
    filter += (filter.empty() ? "" : "|") + f.caption + "|" + Patterns(f.extensions);
  return filter;
}

bool PassesFilter(const DocFilter& filter, const std::string& fileName) {
  if (filter.extensions.empty()) return true;
  const std::string ext = FileExtensionOf(fileName);
  for (const std::string& e : filter.extensions)
    if (e == ext) return true;
  return false;
}

int LastImportFilter() { return LastFilter(); }

void RememberImportFilter(int index) {
  // An index outside the filters is ignored, and the last valid choice stays.
  if (index >= 0 && index < static_cast<int>(ImportFilters().size())) LastFilter() = index;
}

int ImportFilterIndex(const std::string& caption) {
  for (size_t i = 0; i < ImportFilters().size(); ++i)
    if (ImportFilters()[i].caption == caption) return static_cast<int>(i);
  return -1;
}

// Prefixing "x" turns the bare extension into a file name, so PassesFilter can take its extension
// from it.
bool IsOfficeExtension(const std::string& ext) {
  // Word, Excel and presentations: the three filters after "所有支持的文档".
  for (size_t i = 1; i <= 3; ++i)
    if (PassesFilter(ImportFilters()[i], "x" + ext)) return true;
  return false;
}

std::string SaveFilterFor(const std::string& ext) {
  if (ext == DocExtension(DtDoc)) return "Word文档(*.doc)|*.doc";
  if (ext == DocExtension(DtXls)) return "Excel文档(*.xls)|*.xls";
  if (ext.empty()) return "所有文件 (*)|*";
  // Any other extension keeps its own name, so ".pdf" gives "PDF 文件 (*.pdf)|*.pdf".
  return AsciiUpper(ext.substr(1)) + " 文件 (*" + ext + ")|*" + ext;
}
