/*
 * Picks a way to read each file by its extension and returns its text with an outcome. Text files
 * and web pages are read directly up to maxBytes and decoded. Word, Excel, PowerPoint, RTF and PDF
 * go through a filter program under RunBounded. Zipped XML formats are unzipped and stripped by
 * TextOfMarkup, and .pptx is listed first, then read slide by slide. Pictures and blank PDFs come
 * back as Scan for RecogniseText to run OCR on later.
 */
#include "library/textfilters.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <string_view>

#include "library/textencoding.h"
#include "platform/text.h"

namespace {

// An RTF file's code page is named in its header, before its fonts.
constexpr size_t kRtfHeader = 1024;

// Example: "a.b/file" has its last dot before the last slash, so it has no extension;
// "x/Report.DOC" gives ".doc".
std::string LowerExtension(const std::string& file) {
  const size_t slash = file.rfind('/');
  const size_t dot = file.rfind('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
  return AsciiLower(file.substr(dot));
}

// Any ending other than Ended and TimedOut counts as Failed.
ExtractedText::Outcome OutcomeOf(BoundedRun::Ending ending) {
  return ending == BoundedRun::Ended      ? ExtractedText::Text
         : ending == BoundedRun::TimedOut ? ExtractedText::TimedOut
                                          : ExtractedText::Failed;
}

// The file's first bytes, as many as the text may take; nothing when it cannot be read.
std::optional<std::string> ReadHead(const std::string& file, size_t maxBytes) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  std::string bytes(maxBytes, '\0');
  in.read(bytes.data(), static_cast<std::streamsize>(maxBytes));
  // A file shorter than maxBytes is no error; only a bad stream is. The string is then cut to what
  // was read.
  if (in.bad()) return std::nullopt;
  bytes.resize(static_cast<size_t>(in.gcount()));
  return bytes;
}

// Empty text is blank too, so a PDF that gives no output at all counts as a Scan.
bool Blank(const std::string& text) {
  return std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isspace(c); });
}

// Where the closing tag of the element named `name` (lower case) begins after
// `from`, in any case; the end when there is none.
size_t FindClosingTag(const std::string& markup, size_t from, std::string_view name) {
  for (size_t at = markup.find("</", from); at != std::string::npos; at = markup.find("</", at + 2))
    if (AsciiLower(std::string_view(markup).substr(at + 2, name.size())) == name) return at;
  return markup.size();
}

// The number of a slide's part, "ppt/slides/slide12.xml"; 0 for any other member.
int SlideNumber(std::string_view member) {
  constexpr std::string_view kPrefix = "ppt/slides/slide", kSuffix = ".xml";
  // Example: "ppt/slides/slide12.xml" passes with digits "12"; "ppt/slides/slide.xml" fails the
  // size check, because it has no digits.
  if (member.size() <= kPrefix.size() + kSuffix.size() || member.substr(0, kPrefix.size()) != kPrefix ||
      member.substr(member.size() - kSuffix.size()) != kSuffix)
    return 0;
  const std::string_view digits = member.substr(kPrefix.size(), member.size() - kPrefix.size() - kSuffix.size());
  // Six digits at most keep atoi within int. "slide0" gives 0 and is left out like any other
  // member.
  if (digits.size() > 6 || !std::all_of(digits.begin(), digits.end(), [](unsigned char c) { return std::isdigit(c); }))
    return 0;
  return std::atoi(std::string(digits).c_str());
}

// Every slide's text in the slides' order (which need not be the zip's), within one
// time limit for all the runs.
ExtractedText SlidesText(const TextFilters& filters, const FilterCommand& command, const std::string& file,
                         const std::atomic<bool>* cancel) {
  // One deadline covers the listing and every slide, so each run gets only the time that remains.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(filters.timeoutMs);
  const auto left = [&] {
    return static_cast<int>(
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count());
  };
  const BoundedRun listed =
      RunBounded(WithArguments(filters.listMembers, {{kFileArgument, file}}), left(), filters.maxBytes, cancel);
  // A listing that fails or times out ends the whole extraction with no text.
  if (listed.ending != BoundedRun::Ended) return {OutcomeOf(listed.ending), {}};
  std::vector<std::pair<int, std::string>> slides;
  for (size_t at = 0; at < listed.output.size();) {
    size_t end = listed.output.find('\n', at);
    if (end == std::string::npos) end = listed.output.size();
    std::string member = listed.output.substr(at, end - at);
    if (const int number = SlideNumber(member)) slides.emplace_back(number, std::move(member));
    at = end + 1;
  }
  // Pairs sort by number first, so slide2 comes before slide10, which the order of the names as
  // text would not give.
  std::sort(slides.begin(), slides.end());
  ExtractedText extracted{ExtractedText::Text, {}};
  for (const auto& [number, member] : slides) {
    // No further slide is run once the cap is reached; the last slide may overshoot, and the text
    // is trimmed below.
    if (extracted.text.size() >= filters.maxBytes) break;
    const BoundedRun part = RunBounded(WithArguments(command.argv, {{kFileArgument, file}, {kMemberArgument, member}}),
                                       left(), filters.maxBytes, cancel);
    // One slide that fails discards the text of every slide.
    if (part.ending != BoundedRun::Ended) return {OutcomeOf(part.ending), {}};
    extracted.text += TextOfMarkup(part.output);
  }
  if (extracted.text.size() > filters.maxBytes) extracted.text.resize(filters.maxBytes);
  return extracted;
}

}  // namespace

TextFilters TextFilters::Default() {
  using F = FilterCommand;
  const std::vector<std::string> word{"catdoc", "-d", "utf-8", kFileArgument};
  const std::vector<std::string> excel{"xls2csv", "-d", "utf-8", kFileArgument};
  const std::vector<std::string> powerPoint{"catppt", "-d", "utf-8", kFileArgument};
  const std::vector<std::string> content{"unzip", "-p", kFileArgument, "content.xml"};
  TextFilters filters;
  filters.commands = {
      {".doc", word},
      {".wps", word},          // WPS Office keeps its documents in Word 97-2003's format
      {".rtf", word, F::Rtf},  // catdoc reads RTF too, \uN characters included
      {".xls", excel},
      {".et", excel},
      {".ppt", powerPoint},
      {".dps", powerPoint},
      {".pdf", {"pdftotext", "-q", "-enc", "UTF-8", kFileArgument, "-"}, F::Output, true},
      {".docx", {"unzip", "-p", kFileArgument, "word/document.xml"}, F::Markup},
      {".xlsx", {"unzip", "-p", kFileArgument, "xl/sharedStrings.xml"}, F::Markup},
      {".pptx", {"unzip", "-p", kFileArgument, kMemberArgument}, F::Slides},
      {".odt", content, F::Markup},
      {".ods", content, F::Markup},
      {".odp", content, F::Markup},
  };
  // The kinds read directly have an empty argv; their reading alone chooses the path in
  // ExtractText.
  for (const char* text : {".txt", ".md", ".csv", ".log"}) filters.commands.push_back({text, {}, F::PlainText});
  for (const char* page : {".html", ".htm"}) filters.commands.push_back({page, {}, F::Html});
  for (const char* picture : {".png", ".jpg", ".jpeg", ".tif", ".tiff", ".bmp"})
    filters.commands.push_back({picture, {}, F::Picture});
  return filters;
}

// The first match wins. A file without an extension gets "" and matches none, since every default
// extension has its dot.
const FilterCommand* TextFilters::For(const std::string& file) const {
  const std::string extension = LowerExtension(file);
  for (const FilterCommand& command : commands)
    if (command.extension == extension) return &command;
  return nullptr;
}

ExtractedText ExtractText(const TextFilters& filters, const std::string& file, const std::atomic<bool>* cancel) {
  const FilterCommand* command = filters.For(file);
  // With no filter the default result is returned: outcome NoFilter, no text.
  if (!command) return {};
  switch (command->reading) {
    case FilterCommand::PlainText:
    case FilterCommand::Html: {
      const std::optional<std::string> bytes = ReadHead(file, filters.maxBytes);
      if (!bytes) return {ExtractedText::Failed, {}};
      if (command->reading == FilterCommand::PlainText) return {ExtractedText::Text, TextAsUtf8(*bytes)};
      return {ExtractedText::Text, TextOfMarkup(HtmlAsUtf8(*bytes))};
    }
    case FilterCommand::Picture:
      // Pictures are left to RecogniseText.
      return {ExtractedText::Scan, {}};
    case FilterCommand::Slides:
      return SlidesText(filters, *command, file, cancel);
    case FilterCommand::Output:
    case FilterCommand::Markup:
    case FilterCommand::Rtf:
      break;
  }
  // An Output, Markup or Rtf entry without argv gives NoFilter.
  if (command->argv.empty()) return {};
  std::vector<std::string> argv = WithArguments(command->argv, {{kFileArgument, file}});
  // RTF of code page 936 (Word's in China) holds its characters as GB bytes: catdoc
  // gives them one a Latin-1 character, read as GB afterwards.
  const bool gb = command->reading == FilterCommand::Rtf &&
                  ReadHead(file, kRtfHeader).value_or("").find("\\ansicpg936") != std::string::npos;
  // With the default argv this runs catdoc -s 8859-1 -d utf-8 file. The source is read as Latin-1,
  // so each GB byte becomes one character that Latin1AsGb regroups.
  if (gb) argv.insert(argv.begin() + 1, {"-s", "8859-1"});
  const BoundedRun run = RunBounded(argv, filters.timeoutMs, filters.maxBytes, cancel);
  if (run.ending != BoundedRun::Ended) return {OutcomeOf(run.ending), {}};
  // Markup comes before gb, which only Rtf can set.
  std::string text = command->reading == FilterCommand::Markup ? TextOfMarkup(run.output)
                     : gb                                      ? Latin1AsGb(run.output)
                                                               : run.output;
  // In Default only PDF sets scannedWhenBlank; output of whitespace alone means its pages are
  // pictures.
  if (command->scannedWhenBlank && Blank(text)) return {ExtractedText::Scan, {}};
  return {ExtractedText::Text, std::move(text)};
}

ExtractedText RecogniseText(const TextFilters& filters, const std::string& file, const std::atomic<bool>* cancel) {
  const FilterCommand* command = filters.For(file);
  // Only pictures and the kinds with scannedWhenBlank go to OCR; any other file gives NoFilter.
  if (!command || (command->reading != FilterCommand::Picture && !command->scannedWhenBlank)) return {};
  const BoundedRun run = command->reading == FilterCommand::Picture
                             ? RecognisePicture(filters.ocr, file, filters.maxBytes, cancel)
                             : RecogniseScannedPdf(filters.ocr, file, filters.maxBytes, cancel);
  if (run.ending != BoundedRun::Ended) return {OutcomeOf(run.ending), {}};
  return {ExtractedText::Text, JoinCjkBlanks(run.output)};
}

std::string TextOfMarkup(const std::string& xml) {
  // Ends that are line ends: of paragraphs (ODF headings are "h"), shared strings,
  // table rows, and of a page's blocks.
  static constexpr std::string_view kLineEnds[] = {"p",     "h",  "si", "tr", "table-row", "div", "li",
                                                   "title", "h1", "h2", "h3", "h4",        "h5",  "h6"};
  static constexpr std::string_view kBlanks[] = {"tab", "s", "table-cell", "tc", "td", "th"};
  const auto among = [](std::string_view name, const auto& names) {
    return std::find(std::begin(names), std::end(names), name) != std::end(names);
  };
  std::string text;
  size_t at = 0;
  // A single pass: each tag gives at most one line end or one space, while text and entities are
  // copied. An unclosed tag or comment drops the rest of the text.
  while (at < xml.size()) {
    if (xml[at] == '<') {
      if (xml.compare(at, 4, "<!--") == 0) {
        const size_t end = xml.find("-->", at + 4);
        if (end == std::string::npos) break;
        at = end + 3;
        continue;
      }
      const size_t close = xml.find('>', at);
      if (close == std::string::npos) break;
      const std::string_view tag(xml.data() + at + 1, close - at - 1);
      at = close + 1;
      // The element's local name: "</w:p>" and "</text:p>" are both "p"; a page's
      // "</P>" is "p" too.
      const bool closing = !tag.empty() && tag[0] == '/';
      std::string_view name = tag.substr(closing ? 1 : 0);
      // Example: "/w:p" gives name "w:p" and local "p"; "br/" gives "br"; "td class=x" gives "td".
      name = name.substr(0, name.find_first_of(" /\t\n"));
      const size_t colon = name.find(':');
      const std::string local = AsciiLower(colon == std::string_view::npos ? name : name.substr(colon + 1));
      // Only unprefixed script and style elements that do not close themselves are skipped; a
      // prefixed XML element of that local name keeps its text.
      if (!closing && colon == std::string_view::npos && (local == "script" || local == "style") && tag.back() != '/') {
        // What a page runs and how it looks are none of its text.
        at = FindClosingTag(xml, close, local);
        continue;
      }
      // Closing line-end tags and any br, opening or self-closing, give a line end. Blank names
      // give a space whether they open or close, as <td> and </td> both do.
      if ((closing && among(local, kLineEnds)) || local == "br")
        text += '\n';
      else if (among(local, kBlanks))
        text += ' ';
      continue;
    }
    if (xml[at] == '&') {
      // An entity is short ("&#x10FFFF;" the longest read here): looking further for
      // its ';' would make text full of bare '&' cost time by the square of its length.
      constexpr size_t kLongestEntity = 10;
      // Example: "&amp;" finds ';' at offset 4, so the entity is "amp". A bare '&' with no ';'
      // within ten bytes gives an empty entity and is copied as it stands.
      const size_t found = std::string_view(xml).substr(at, kLongestEntity).find(';');
      const size_t semi = found == std::string_view::npos ? std::string::npos : at + found;
      const std::string_view entity =
          semi == std::string::npos ? std::string_view() : std::string_view(xml).substr(at + 1, semi - at - 1);
      static const std::pair<const char*, const char*> kNamed[] = {{"lt", "<"},    {"gt", ">"},   {"amp", "&"},
                                                                   {"quot", "\""}, {"apos", "'"}, {"nbsp", " "}};
      bool decoded = false;
      for (const auto& [named, character] : kNamed)
        if (entity == named) {
          text += character;
          decoded = true;
        }
      if (!decoded && entity.size() > 1 && entity[0] == '#') {
        const bool hex = entity[1] == 'x' || entity[1] == 'X';
        // strtoul stops at the first character that is not a digit. "&#xZZ;" gives 0 and stays
        // undecoded, as does anything above U+10FFFF.
        const unsigned long code =
            std::strtoul(std::string(entity.substr(hex ? 2 : 1)).c_str(), nullptr, hex ? 16 : 10);
        if (code > 0 && code <= 0x10FFFF) {
          AppendUtf8(text, static_cast<char32_t>(code));
          decoded = true;
        }
      }
      if (decoded) {
        at = semi + 1;
        continue;
      }
    }
    // Every other byte, an undecoded '&' included, is copied one at a time.
    text += xml[at++];
  }
  return text;
}
