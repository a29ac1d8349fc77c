// OCR benchmark. A paragraph of 100-odd common Chinese characters is drawn as a
// page is scanned (300 dpi, 12 pt text) and read by the search's OCR: the figure is
// the characters read right over those on the page, by the longest common
// subsequence of the Chinese characters alone (goal >= 0.90). Then the real
// workspace window opens on the offscreen platform over a library of a few such
// scans among text documents, its indexer reads them while the selection moves
// through the tree, and the longest event the window's thread handled meanwhile is
// the second figure (goal <= 50 ms). A run that could not make its page, or in which
// nothing was read, fails.
#include <QApplication>
#include <QElapsedTimer>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "benchsupport.h"
#include "library/backup.h"
#include "library/contentindex.h"
#include "library/docfiles.h"
#include "library/library.h"
#include "library/ocr.h"
#include "library/searchquery.h"
#include "library/textfilters.h"
#include "panelwatch.h"
#include "shell/appstate.h"
#include "store/records.h"
#include "timingapp.h"
#include "workspace/workspacewindow.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kParagraph =
    "本合同由甲乙双方在平等自愿的基础上协商一致订立。甲方应当按照约定的时间和地点交付货物，"
    "乙方应当在收到货物后十日内支付全部货款。如果一方未能履行合同义务，应当向对方承担违约责任。"
    "双方在履行合同过程中发生争议的，应当首先友好协商解决。";
constexpr int kDpi = 300;
constexpr int kScans = 3;
constexpr int kTextDocuments = 30;
constexpr int kMoveMs = 30;
constexpr int kWaitMs = 600000;

void Fail(const std::string& why) {
  std::fprintf(stderr, "ocr_bench: %s\n", why.c_str());
  std::exit(1);
}

// The Han characters of the text, in order.
std::u32string Han(const std::string& utf8) {
  std::u32string han;
  for (char32_t c : QString::fromStdString(utf8).toStdU32String())
    if (c >= 0x4E00 && c <= 0x9FFF) han += c;
  return han;
}

size_t LongestCommonSubsequence(const std::u32string& a, const std::u32string& b) {
  std::vector<size_t> row(b.size() + 1, 0);
  for (char32_t x : a) {
    size_t diagonal = 0;
    for (size_t j = 1; j <= b.size(); ++j) {
      const size_t above = row[j];
      row[j] = x == b[j - 1] ? diagonal + 1 : std::max(row[j], row[j - 1]);
      diagonal = above;
    }
  }
  return row[b.size()];
}

// The paragraph on an A4-wide page as a scanner makes it: 12 pt text at 300 dpi.
std::string MakeScan(const std::string& folder) {
  QImage page(2480, 1100, QImage::Format_Grayscale8);
  page.setDotsPerMeterX(qRound(kDpi / 0.0254));
  page.setDotsPerMeterY(qRound(kDpi / 0.0254));
  page.fill(Qt::white);
  QPainter painter(&page);
  QFont font("Noto Sans CJK SC");
  font.setPixelSize(12 * kDpi / 72);
  painter.setFont(font);
  painter.setPen(Qt::black);
  painter.drawText(page.rect().adjusted(200, 150, -200, -150), Qt::TextWrapAnywhere, QString::fromUtf8(kParagraph));
  painter.end();
  const std::string file = folder + "/扫描页.png";
  if (!page.save(QString::fromStdString(file))) Fail("cannot write " + file);
  return file;
}

double Accuracy(const std::string& scan) {
  QElapsedTimer timer;
  timer.start();
  const ExtractedText read = RecogniseText(TextFilters::Default(), scan);
  const double ms = timer.elapsed();
  if (read.outcome != ExtractedText::Text) Fail("tesseract could not read the page");
  const std::u32string expected = Han(kParagraph), got = Han(read.text);
  if (got.empty()) Fail("tesseract read no Chinese character");
  const double ratio = double(LongestCommonSubsequence(expected, got)) / double(expected.size());
  std::printf("page of %zu Chinese characters read in %.1f s: %zu read, %.3f of them right (goal >= 0.90)\n",
              expected.size(), ms / 1e3, got.size(), ratio);
  std::printf("read: %s\n", read.text.c_str());
  std::fflush(stdout);
  return ratio;
}

void WindowBench(const std::string& scan) {
  AppState& app = App();
  PanelWatch status(MainFrame::kOcrPanel);
  app.MainFrm = &status;
  app.CurLib = std::make_unique<Library>("扫描库", DataDir(), std::make_unique<TCodeList>());
  Library& lib = *app.CurLib;
  MakeFolder(lib.Folder());
  for (int i = 1; i <= kScans + kTextDocuments; ++i) {
    const bool isScan = i <= kScans;
    TCodeOb& doc = AddNode(lib.Records(), (isScan ? "扫描" : "纪要") + std::to_string(i), i,
                           KindOfExtension(isScan ? ".png" : ".txt"));
    doc.Text = ExtensionText(doc.NodeStyle, isScan ? ".png" : ".txt");
    std::error_code error;
    if (isScan)
      fs::copy_file(scan, lib.DocFile(doc), error);
    else if (!WriteFileAtomic(lib.DocFile(doc), "第 " + std::to_string(i) + " 次会议纪要：讨论预算。\n"))
      Fail("cannot write " + lib.DocFile(doc));
    if (error) Fail("cannot copy the scan: " + error.message());
  }
  if (!ReadWorkspaceSettings(SettingsFile()).ocrScans) Fail("the workspace would not read scans");
  const std::string index = SearchIndexFolder(lib);  // the window takes the library away as it closes

  auto& timing = static_cast<TimingApplication&>(*QApplication::instance());
  QElapsedTimer all;
  all.start();
  auto* frm = new TTxtFrm(&lib);  // opening the window starts the index's catch-up
  frm->resize(1366, 700);
  frm->show();
  QApplication::processEvents();  // its first showing is no event of the reading
  timing.measuring = true;
  QWidget* tree = frm->findChild<QWidget*>("MTV");
  if (!tree) Fail("no tree in the window");
  tree->setFocus();
  // Meanwhile the user walks the tree up and down, as a held key repeats.
  int moves = 0;
  QTimer walk;
  QObject::connect(&walk, &QTimer::timeout,
                   [&] { QTest::keyClick(tree, (moves++ / kTextDocuments) % 2 ? Qt::Key_Up : Qt::Key_Down); });
  walk.start(kMoveMs);
  while (!status.done && all.elapsed() < kWaitMs) QApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
  walk.stop();
  timing.measuring = false;
  const double seconds = all.elapsed() / 1e3;
  App().SaveOnClose = false;
  frm->close();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  app.MainFrm = nullptr;
  if (!status.started || !status.done) Fail("the window's indexer read no scan");
  ContentSearcher searcher(index);
  const size_t found = searcher.Find(ParseQuery("货款"), 100).hits.size();
  if (found != static_cast<size_t>(kScans))
    Fail("the word of the scans is found in " + std::to_string(found) + " documents, not " + std::to_string(kScans));
  std::printf(
      "window: %d scans among %d text documents read in %.1f s while the selection moved %d times; longest event "
      "%.1f ms (%s) = %.2f x 50 ms (goal <= 1.0)\n",
      kScans, kTextDocuments, seconds, moves, timing.longestMs, timing.longest.c_str(), timing.longestMs / 50.0);
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  if (!OcrInstalled()) Fail("tesseract is not installed");
  std::string pattern = (fs::temp_directory_path() / "pellico-ocrbench-XXXXXX").string();
  if (!mkdtemp(pattern.data())) return 1;
  TimingApplication qapp(argc, argv);
  RegisterRecordClasses();
  AppState& app = App();
  app.AppDir = pattern + "/";
  MakeFolder(DataDir());
  const std::string scan = MakeScan(pattern);
  Accuracy(scan);
  WindowBench(scan);
  app.Reset();
  fs::remove_all(pattern);
  return 0;
}
