// The text of a document file, as the search index takes it: a filter program
// chosen by the file's extension (catdoc for Word 97-2003, xls2csv for Excel
// 97-2003, pdftotext for PDF, unzip for the XML of newer formats) runs as a child process with a time limit, its output
// capped. A filter that fails, hangs or is missing only means the file has no text to index.
#pragma once

#include <atomic>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

// One filter: the program and its arguments, which write the text on standard
// output. The file's path stands in place of an argument kFileArgument.
inline const char* const kFileArgument = "%f";
struct FilterCommand {
  std::string extension;  // lower case, with its dot: ".doc"
  std::vector<std::string> argv;
  bool markup = false;  // the output is XML, of which only the text counts (TextOfMarkup)
};

struct TextFilters {
  std::vector<FilterCommand> commands;
  int timeoutMs = 10000;
  size_t maxBytes = size_t{4} << 20;  // text beyond this is left out

  // catdoc, xls2csv and pdftotext, all asked for UTF-8; the XML inside the files of
  // Office Open XML (.docx, .xlsx) and OpenDocument (.odt, .ods) through unzip.
  static TextFilters Default();
  // The filter for a file by its lower-cased extension, null when none.
  const FilterCommand* For(const std::string& file) const;
};

struct ExtractedText {
  enum Outcome { Text, NoFilter, Failed } outcome = NoFilter;
  std::string text;
};
// cancel, when given and set, ends a running filter at once (as a failure).
ExtractedText ExtractText(const TextFilters& filters, const std::string& file,
                          const std::atomic<bool>* cancel = nullptr);

// The text of an XML document: tags left out, the ends of paragraphs, rows, cells and
// shared strings made line ends, entities decoded.
std::string TextOfMarkup(const std::string& xml);

// Runs argv (no shell) with standard input and error on /dev/null. Its output when it
// ended with status 0 within timeoutMs; the first maxBytes of it when it wrote more
// (the program is then stopped); nothing when it failed, could not start, ran out
// of time or was cancelled (it is killed).
std::optional<std::string> RunBounded(const std::vector<std::string>& argv, int timeoutMs, size_t maxBytes,
                                      const std::atomic<bool>* cancel = nullptr);
