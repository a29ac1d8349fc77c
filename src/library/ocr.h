// Text read from pictures by Tesseract: photographs and scans of pages, and PDFs
// without a text layer, each page of which pdftoppm makes a picture first. It is
// slow (seconds a page), so its programs run at the lowest priority with a time
// limit for each page and a cap on the pages read.
#pragma once

#include <atomic>
#include <string>
#include <string_view>
#include <vector>

#include "library/boundedrun.h"

struct OcrCommands {
  // The programs and their arguments, which tests replace; kFileArgument,
  // kPageArgument and kOutputArgument stand for the file, the page's number and
  // where its picture goes (pdftoppm adds ".png").
  // The page as one block of text: finding its layout, Tesseract splits a line of
  // Chinese at the wide gap after a full stop and misreads the piece after it.
  std::vector<std::string> recognise{"tesseract", kFileArgument, "stdout", "-l", "chi_sim+eng", "--psm", "6"};
  std::vector<std::string> countPages{"pdfinfo", kFileArgument};
  std::vector<std::string> renderPage{"pdftoppm",    "-r", "300",         "-png",        "-singlefile",  "-f",
                                      kPageArgument, "-l", kPageArgument, kFileArgument, kOutputArgument};
  int pageTimeoutMs = 60000;
  int maxPages = 50;  // the pages of a PDF beyond these are not read
  int niceness = 19;
};

// Whether the program that recognises text is installed (found on the PATH).
bool OcrInstalled(const OcrCommands& commands = {});

// The text of a picture, at most maxBytes of it.
BoundedRun RecognisePicture(const OcrCommands& commands, const std::string& picture, size_t maxBytes,
                            const std::atomic<bool>* cancel = nullptr);
// The text of a PDF's pages, read one by one as pictures; a page that cannot be read
// ends the reading as it ended.
BoundedRun RecogniseScannedPdf(const OcrCommands& commands, const std::string& pdf, size_t maxBytes,
                               const std::atomic<bool>* cancel = nullptr);

// Tesseract puts blanks between Chinese characters, which would split every word:
// blanks between two CJK characters are left out.
std::string JoinCjkBlanks(std::string_view text);
