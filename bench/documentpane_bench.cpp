// Document pane benchmark: a library of 1,000 documents of mixed kinds (PDF,
// pictures, text, Word and Excel files), each with a file of its own, in the real
// workspace window on the offscreen platform. The selection moves down the tree by
// the Down key, one press every 30 ms as a held key repeats, while the previews are
// made in the background; the longest event the window's thread handled meanwhile
// is the figure (goal <= 50 ms). The previews go to a thumbnail cache of the run's
// own, so each is made anew.
#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPdfWriter>
#include <QTest>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "benchsupport.h"
#include "library/docfiles.h"
#include "library/library.h"
#include "shell/appstate.h"
#include "store/records.h"
#include "timingapp.h"
#include "workspace/documentpane.h"
#include "workspace/workspacewindow.h"

namespace {

namespace fs = std::filesystem;

constexpr int kDocuments = 1000;
constexpr int kRepeatMs = 30;

void Fail(const std::string& why) {
  std::fprintf(stderr, "documentpane_bench: %s\n", why.c_str());
  std::exit(1);
}

// One file of each kind, made once; the documents are copies of them.
std::vector<std::string> MakeSamples(const std::string& folder) {
  std::vector<std::string> samples;
  {
    const std::string pdf = folder + "/样本.pdf";
    QPdfWriter writer(QString::fromStdString(pdf));
    QPainter painter(&writer);
    for (int page = 0; page < 5; ++page) {
      if (page) writer.newPage();
      painter.drawText(QRect(0, 0, 4000, 4000), Qt::TextWordWrap,
                       QString("第 %1 页：合同条款与附件说明 ").arg(page + 1).repeated(60));
    }
    painter.end();
    samples.push_back(pdf);
  }
  QImage photo(4000, 3000, QImage::Format_RGB32);
  for (int y = 0; y < photo.height(); ++y)
    for (int x = 0; x < photo.width(); ++x) photo.setPixel(x, y, qRgb(x % 256, y % 256, (x * y) % 256));
  for (const char* name : {"/照片.jpg", "/截图.png"}) {
    if (!photo.save(QString::fromStdString(folder + name))) Fail(std::string("cannot write ") + name);
    samples.push_back(folder + name);
  }
  const std::string text = folder + "/说明.txt";
  std::string lines;
  for (int i = 1; i <= 200; ++i) lines += "第 " + std::to_string(i) + " 行：会议纪要的内容\n";
  if (!WriteFileAtomic(text, lines)) Fail("cannot write " + text);
  samples.push_back(text);
  for (const char* name : {"/Blank.doc", "/Blank.xls", "/Blank.docx"}) {
    const std::string from = std::string(PELLICO_SOURCE_DIR) + "/assets/SysFile" + name;
    if (!fs::exists(from)) Fail("no template " + from);
    samples.push_back(from);
  }
  return samples;
}

void Run() {
  AppState& app = App();
  const std::string scratch = app.AppDir + "samples";
  MakeFolder(scratch);
  const std::vector<std::string> samples = MakeSamples(scratch);
  app.CurLib = std::make_unique<Library>("基准库", DataDir(), std::make_unique<TCodeList>());
  Library& lib = *app.CurLib;
  MakeFolder(lib.Folder());
  for (int i = 0; i < kDocuments; ++i) {
    const std::string& sample = samples[size_t(i) % samples.size()];
    const std::string ext = FileExtensionOf(sample);
    TCodeOb& doc = AddNode(lib.Records(), "文档" + std::to_string(i + 1), i + 1, KindOfExtension(ext));
    doc.Text = ExtensionText(doc.NodeStyle, ext);
    std::error_code error;
    fs::copy_file(sample, lib.DocFile(doc), error);
    if (error) Fail("cannot copy " + sample + ": " + error.message());
  }

  auto* frm = new TTxtFrm(&lib);
  frm->resize(1366, 700);
  frm->show();
  QApplication::processEvents();
  QWidget* tree = frm->findChild<QWidget*>("MTV");
  auto* pane = frm->findChild<TDocumentPane*>("DocumentPane");
  if (!tree || !pane) Fail("no tree or no pane in the window");
  tree->setFocus();
  QTest::keyClick(tree, Qt::Key_Down);  // from the root to the first document
  QTest::qWait(200);

  auto& timing = static_cast<TimingApplication&>(*QApplication::instance());
  timing.measuring = true;
  int previews = 0;
  QElapsedTimer all;
  all.start();
  for (int i = 1; i < kDocuments; ++i) {
    QTest::keyClick(tree, Qt::Key_Down);
    QTest::qWait(kRepeatMs);
    // Larger than the type's icon that stands in meanwhile.
    if (pane->Preview->pixmap().width() > 96) ++previews;
  }
  timing.measuring = false;
  const std::string last = pane->lblName->text().toStdString();
  if (last != "文档" + std::to_string(kDocuments)) Fail("the selection did not reach the last document: " + last);
  if (previews == 0) Fail("no preview was shown");
  std::printf(
      "%d documents walked by the Down key in %.1f s, %d previews seen: longest event %.1f ms (%s) = %.2f x 50 ms "
      "(goal <= 1.0)\n",
      kDocuments, all.elapsed() / 1e3, previews, timing.longestMs, timing.longest.c_str(), timing.longestMs / 50.0);
  App().SaveOnClose = false;
  frm->close();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  std::string pattern = (fs::temp_directory_path() / "pellico-panebench-XXXXXX").string();
  if (!mkdtemp(pattern.data())) return 1;
  // The run's own cache: every preview is made, none found.
  qputenv("XDG_CACHE_HOME", (pattern + "/cache").c_str());
  TimingApplication qapp(argc, argv);
  RegisterRecordClasses();
  AppState& app = App();
  app.AppDir = pattern + "/";
  MakeFolder(DataDir());
  Run();
  app.Reset();
  fs::remove_all(pattern);
  return 0;
}
