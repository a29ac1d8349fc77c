#include "library/exportdocs.h"

#include <exception>

#include "library/docfiles.h"
#include "library/library.h"
#include "platform/fsops.h"
#include "platform/prompts.h"

std::string ExportName(const TCodeOb& record) { return record.Mc + DocExtension(record); }

bool ExportDocument(const Library& lib, const TCodeOb& record, const std::string& target) {
  const std::string source = lib.DocFile(record);
  return !source.empty() && CopyFileReplace(source, target);
}

void ExportDocuments(const Library& lib, const std::vector<const TCodeOb*>& records, const std::string& folder) {
  try {
    for (const TCodeOb* record : records) {
      const std::string name = ExportName(*record);
      if (lib.DocFile(*record).empty() || !IsSafeFileName(name)) {
        ShowCopyFailed();
        return;
      }
      const std::string target = JoinPath(folder, name);
      if (FileExists(target) && ShowMessage(target + "\n\n已经存在！\n\n要替换它吗？", kTitleMorv, MsgIcon::Warning,
                                            MsgButtons::YesNo, MsgAnswer::No) != MsgAnswer::Yes) {
        continue;
      }
      if (!ExportDocument(lib, *record, target)) {
        ShowCopyFailed();
        return;
      }
    }
  } catch (const std::exception&) {
    ShowCopyFailed();
  }
}
