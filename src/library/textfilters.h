// The text of a document file, as the search index takes it, chosen by the file's
// extension: plain text and web pages read directly, their encoding found; other
// formats through a filter program run as a child process with a time limit and its
// output capped (catdoc for Word 97-2003 and RTF, xls2csv for Excel 97-2003, catppt
// for PowerPoint 97-2003, the same for the WPS Office files kept in those formats,
// pdftotext for PDF, unzip for the XML of newer formats); pictures and PDFs without a
// text layer through OCR (ocr.h). A filter that fails, hangs or is missing only means
// the file has no text to index.
#pragma once

#include <atomic>
#include <cstddef>
#include <string>
#include <vector>

#include "library/boundedrun.h"
#include "library/ocr.h"

// How the text of one kind of file is read. argv is the program and its arguments,
// which write the text on standard output; kFileArgument stands for the file.
struct FilterCommand {
  enum Reading {
    Output,     // what argv writes is the text
    Markup,     // argv writes XML, of which only the text counts (TextOfMarkup)
    Rtf,        // argv is catdoc's, which has no table for the GB code page of Chinese RTF
    Slides,     // a zip of one XML part a slide (.pptx): argv writes the part kMemberArgument names
    PlainText,  // the file itself, in any encoding TextAsUtf8 reads (no argv)
    Html,       // a web page: its markup's text (no argv)
    Picture,    // OCR reads it (no argv)
  };
  std::string extension;  // lower case, with its dot: ".doc"
  std::vector<std::string> argv;
  Reading reading = Output;
  bool scannedWhenBlank = false;  // no text: its pages are pictures for OCR (PDF)
};

struct TextFilters {
  std::vector<FilterCommand> commands;
  int timeoutMs = 10000;              // for all a file's programs but OCR
  size_t maxBytes = size_t{4} << 20;  // text beyond this is left out
  // The members of a zip, one a line, for the kinds read a part at a time.
  std::vector<std::string> listMembers{"unzip", "-Z1", kFileArgument};
  OcrCommands ocr;

  // catdoc, xls2csv, catppt and pdftotext, all asked for UTF-8; the XML inside the
  // files of Office Open XML (.docx, .xlsx, .pptx) and OpenDocument (.odt, .ods, .odp)
  // through unzip; text files, web pages and pictures.
  static TextFilters Default();
  // The filter for a file by its lower-cased extension, null when none.
  const FilterCommand* For(const std::string& file) const;
};

struct ExtractedText {
  // Scan: a picture, or a PDF without a text layer, whose text only OCR can read
  // (RecogniseText).
  enum Outcome { Text, NoFilter, Failed, TimedOut, Scan } outcome = NoFilter;
  std::string text;
};
// cancel, when given and set, ends a running filter at once (as a failure). OCR is
// never run here: it takes long enough to be done after every other file.
ExtractedText ExtractText(const TextFilters& filters, const std::string& file,
                          const std::atomic<bool>* cancel = nullptr);
// The text OCR reads from a file ExtractText found to be a Scan, Chinese words joined.
ExtractedText RecogniseText(const TextFilters& filters, const std::string& file,
                            const std::atomic<bool>* cancel = nullptr);

// The text of an XML document or a web page: tags left out, and the content of
// <script> and <style> and comments; the ends of paragraphs, rows, list items,
// headings, shared strings and line breaks made line ends; entities decoded.
std::string TextOfMarkup(const std::string& xml);
