/*
 * Copies a library's documents out to a folder, each under its record name and its file's
 * extension. ExportDocuments checks each name and asks before replacing an existing file. It then
 * hands the copy to ExportDocument, which finds the source through the library. Every failure is
 * gathered as text, and TellFailures shows them in one message at the end, even when an exception
 * cut the loop short.
 */
#include "library/exportdocs.h"

#include <exception>

#include "library/docfiles.h"
#include "library/library.h"
#include "platform/fsops.h"
#include "platform/prompts.h"

namespace {

// A message lists this many failures at most, then how many more there were.
constexpr size_t kListedFailures = 20;

void TellFailures(const std::vector<std::string>& failures) {
  if (failures.empty()) return;
  std::string text = "以下文档未能导出：";
  // Example: with 25 failures, the first 20 are listed and the last line counts the other 5.
  for (size_t i = 0; i < failures.size() && i < kListedFailures; ++i) text += "\n" + failures[i];
  if (failures.size() > kListedFailures)
    text += "\n……另有 " + std::to_string(failures.size() - kListedFailures) + " 个文档未能导出";
  ShowMessage(text, kTitleMorv, MsgIcon::Error);
}

}  // namespace

std::string ExportName(const TCodeOb& record) { return record.Mc + DocExtension(record); }

bool ExportDocument(const Library& lib, const TCodeOb& record, const std::string& target, std::string* why) {
  const std::string source = lib.DocFile(record);
  std::string failure;
  if (source.empty())
    failure = record.Mc + ": 没有文档文件";
  else if (!CopyFileReplace(source, target))
    failure = LastFileError();
  if (why) *why = failure;
  return failure.empty();
}

void ExportDocuments(const Library& lib, const std::vector<const TCodeOb*>& records, const std::string& folder) {
  std::vector<std::string> failures;
  try {
    for (const TCodeOb* record : records) {
      const std::string name = ExportName(*record);
      // A name that IsSafeFileName refuses is listed as a failure and is never joined to the
      // folder path.
      if (!IsSafeFileName(name)) {
        failures.push_back(name + ": 不能作为文件名");
        continue;
      }
      const std::string target = JoinPath(folder, name);
      if (FileExists(target) && ShowMessage(target + "\n\n已经存在！\n\n要替换它吗？", kTitleMorv, MsgIcon::Warning,
                                            MsgButtons::YesNo, MsgAnswer::No) != MsgAnswer::Yes) {
        continue;
      }
      std::string why;
      if (!ExportDocument(lib, *record, target, &why)) failures.push_back(why);
    }
  } catch (const std::exception& e) {
    // The exception ends the loop, so later documents are neither copied nor listed, but failures
    // gathered so far are still shown.
    failures.push_back(e.what());
  }
  TellFailures(failures);
}
