/*
 * Reads text from pictures by running the recogniser as a separate program, and from PDFs by first
 * rendering each page to a picture in a temporary folder. OcrInstalled checks the recogniser's
 * program either at the path given or in each folder of PATH. RecogniseScannedPdf reads the page
 * count from the "Pages:" line, then renders and recognises page by page, giving each page only
 * what is left of maxBytes. A page count, render or read that does not end normally is returned as
 * it ended, and the text gathered so far is dropped.
 */
#include "library/ocr.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "library/textencoding.h"

namespace {

// What pdfinfo and pdftoppm write on their output: a few lines at most.
constexpr size_t kInfoBytes = 1 << 16;

// Han, kana, Hangul and the full-width forms and punctuation written among them.
bool IsCjk(char32_t c) {
  return (c >= 0x2E80 && c <= 0x9FFF) || (c >= 0xAC00 && c <= 0xD7AF) || (c >= 0xF900 && c <= 0xFAFF) ||
         (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFFEF) || (c >= 0x20000 && c <= 0x3FFFF);
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// A folder of its own for the pictures of one PDF's pages, removed with them.
class PageFolder {
 public:
  // mkdtemp replaces the trailing XXXXXX in place, so it needs a writable buffer. path_ stays
  // empty when the temporary folder or mkdtemp fails, and callers must check Path() before using
  // it.
  PageFolder() {
    std::error_code error;
    std::string pattern = (std::filesystem::temp_directory_path(error) / "pellico-ocr-XXXXXX").string();
    if (!error && mkdtemp(pattern.data())) path_ = pattern;
  }
  ~PageFolder() {
    std::error_code ignored;
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
  }
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
};

}  // namespace

bool OcrInstalled(const OcrCommands& commands) {
  if (commands.recognise.empty()) return false;
  const std::string& program = commands.recognise[0];
  // A name with a slash is checked as given and is not searched for on PATH, as a shell does.
  if (program.find('/') != std::string::npos) return access(program.c_str(), X_OK) == 0;
  const char* path = std::getenv("PATH");
  std::string_view folders = path ? path : "";
  // Empty entries are skipped rather than taken as the current folder: "/usr/bin::/bin" tries
  // "/usr/bin", then "/bin". When no colon is left, the last entry takes up the rest.
  while (!folders.empty()) {
    const size_t colon = folders.find(':');
    const std::string folder(folders.substr(0, colon));
    if (!folder.empty() && access((folder + '/' + program).c_str(), X_OK) == 0) return true;
    folders.remove_prefix(colon == std::string_view::npos ? folders.size() : colon + 1);
  }
  return false;
}

BoundedRun RecognisePicture(const OcrCommands& commands, const std::string& picture, size_t maxBytes,
                            const std::atomic<bool>* cancel) {
  return RunBounded(WithArguments(commands.recognise, {{kFileArgument, picture}}), commands.pageTimeoutMs, maxBytes,
                    cancel, commands.niceness);
}

BoundedRun RecogniseScannedPdf(const OcrCommands& commands, const std::string& pdf, size_t maxBytes,
                               const std::atomic<bool>* cancel) {
  const BoundedRun info = RunBounded(WithArguments(commands.countPages, {{kFileArgument, pdf}}), commands.pageTimeoutMs,
                                     kInfoBytes, cancel);
  if (info.ending != BoundedRun::Ended) return info;
  const size_t pages = info.output.find("Pages:");
  // Output without a "Pages:" line gives an empty default result.
  if (pages == std::string::npos) return {};
  // The +6 skips "Pages:", and atoi skips the blanks after it, so "Pages:   120" with maxPages 50
  // reads 50 pages. Unreadable digits give 0 pages.
  const int count = std::min(std::atoi(info.output.c_str() + pages + 6), commands.maxPages);
  const PageFolder folder;
  if (folder.Path().empty()) return {};
  const std::string root = folder.Path() + "/page";
  // Starts as Ended with no text, so a PDF of zero pages answers an ended, empty reading.
  BoundedRun text{BoundedRun::Ended, {}};
  // Stops once the byte budget is used up, even with pages left.
  for (int page = 1; page <= count && text.output.size() < maxBytes; ++page) {
    const BoundedRun rendered = RunBounded(
        WithArguments(commands.renderPage,
                      {{kFileArgument, pdf}, {kPageArgument, std::to_string(page)}, {kOutputArgument, root}}),
        commands.pageTimeoutMs, kInfoBytes, cancel, commands.niceness);
    if (rendered.ending != BoundedRun::Ended) return rendered;
    // With -singlefile, pdftoppm writes root plus ".png" with no page number, so every page
    // overwrites the same picture.
    const BoundedRun read = RecognisePicture(commands, root + ".png", maxBytes - text.output.size(), cancel);
    if (read.ending != BoundedRun::Ended) return read;
    text.output += read.output;
    // A line break after each page keeps the last word of one page from joining the first word of
    // the next.
    if (!text.output.empty() && text.output.back() != '\n') text.output += '\n';
  }
  return text;
}

// Only a run of spaces or tabs with a CJK character on both sides is dropped: "中 文" becomes "中文",
// while "中 a" and leading blanks stay. Line breaks are never dropped.
std::string JoinCjkBlanks(std::string_view text) {
  std::string joined;
  char32_t before = 0;  // the character before a run of blanks
  for (size_t at = 0; at < text.size();) {
    if (IsBlank(text[at])) {
      size_t end = at;
      while (end < text.size() && IsBlank(text[end])) ++end;
      size_t length = 0;
      const bool between = IsCjk(before) && end < text.size() && IsCjk(CodePointAt(text, end, length));
      if (!between) {
        joined.append(text.substr(at, end - at));
        before = ' ';
      }
      at = end;
      continue;
    }
    size_t length = 0;
    before = CodePointAt(text, at, length);
    joined.append(text.substr(at, length));
    at += length;
  }
  return joined;
}
