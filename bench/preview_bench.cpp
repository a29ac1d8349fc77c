// The previews of documents:
//
//   pdf      page one of a 20-page A4 PDF of text and shapes, fitted into 512 pixels:
//            RenderPdfFirstPage / pdftoppm -r 72 -f 1 -l 1 of the same file, each the
//            best of its rounds (pdftoppm as a process, as it is run)      target <= 1
//   cache    that page kept by ThumbnailCache::Store, then found by Find, each the best
//            of its rounds: the preview of a file already seen      target Find <= 20 ms
//   picture  a 50-megapixel JPEG fitted into 512 pixels by RenderPicture, in a process of
//            its own: its peak resident memory / (the shown image's bytes x 1.2 + 50 MB)
//                                                                          target <= 1
//
// Usage: preview_bench [work folder]
#include <QGuiApplication>
#include <QImageReader>
#include <QImageWriter>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QStandardPaths>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "childrun.h"
#include "preview/previewsources.h"
#include "preview/thumbnailcache.h"

namespace fs = std::filesystem;

namespace {

constexpr int kRounds = 5;
constexpr int kPdfPages = 20;
constexpr QSize kBox(512, 512);
constexpr QSize kPictureSize(8660, 5774);  // 50 megapixels
constexpr double kMegabyte = 1024.0 * 1024.0;

[[noreturn]] void Fail(const std::string& why) {
  std::fprintf(stderr, "preview_bench: %s\n", why.c_str());
  std::exit(1);
}

double Seconds(const std::function<void()>& step) {
  const auto start = std::chrono::steady_clock::now();
  step();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double Best(const std::function<double()>& round) {
  double best = round();
  for (int i = 1; i < kRounds; ++i) best = std::min(best, round());
  return best;
}

// A report as a contract or a manual has it: a heading, paragraphs, a table and a chart.
void MakePdf(const std::string& path) {
  QPdfWriter writer(QString::fromStdString(path));
  writer.setPageSize(QPageSize(QPageSize::A4));
  writer.setResolution(300);
  QPainter painter(&writer);
  const QRect page = painter.viewport();
  const int margin = page.width() / 10;
  const QString paragraph = QString::fromUtf8(
      "本合同由双方于签订之日起生效。The parties agree to the terms set out below, and each "
      "party shall perform its obligations in good faith. 付款应在收到发票后三十日内完成。 ");
  for (int p = 0; p < kPdfPages; ++p) {
    if (p > 0) writer.newPage();
    QFont heading("Noto Sans CJK SC");
    heading.setPointSize(18);
    painter.setFont(heading);
    painter.drawText(QRect(margin, margin, page.width() - 2 * margin, page.height() / 12), Qt::AlignLeft,
                     QString::fromUtf8("第 %1 章 Section %1").arg(p + 1));
    QFont body("Noto Sans CJK SC");
    body.setPointSize(10);
    painter.setFont(body);
    const QRect text(margin, margin + page.height() / 10, page.width() - 2 * margin, page.height() / 3);
    painter.drawText(text, Qt::TextWordWrap, paragraph.repeated(8));
    const int top = text.bottom() + margin / 2, cell = (page.width() - 2 * margin) / 6;
    for (int row = 0; row < 6; ++row)
      for (int column = 0; column < 6; ++column) {
        const QRect box(margin + column * cell, top + row * cell / 3, cell, cell / 3);
        painter.drawRect(box);
        painter.drawText(box, Qt::AlignCenter, QString::number(row * 6 + column + p));
      }
    const int chart = top + 2 * cell + margin / 2;
    for (int bar = 0; bar < 12; ++bar) {
      const int height = (bar * 37 + p * 11) % (page.height() / 5) + 20;
      painter.fillRect(margin + bar * cell / 2, chart + page.height() / 5 - height, cell / 3, height,
                       QColor::fromHsv(bar * 30, 160, 200));
    }
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(QPoint(page.width() - 2 * margin, chart + page.height() / 10), margin, margin);
  }
  if (!painter.end()) Fail("cannot write " + path);
}

// Gradients under noise, as a photograph compresses: neither flat nor random.
void MakeJpeg(const std::string& path) {
  QImage picture(kPictureSize, QImage::Format_RGB888);
  if (picture.isNull()) Fail("no memory for the picture");
  uint32_t noise = 12345;
  for (int y = 0; y < picture.height(); ++y) {
    uchar* line = picture.scanLine(y);
    for (int x = 0; x < picture.width(); ++x) {
      noise = noise * 1664525u + 1013904223u;
      const int grain = static_cast<int>(noise >> 28) - 8;
      line[3 * x] = static_cast<uchar>(std::clamp(x * 255 / picture.width() + grain, 0, 255));
      line[3 * x + 1] = static_cast<uchar>(std::clamp(y * 255 / picture.height() + grain, 0, 255));
      line[3 * x + 2] = static_cast<uchar>(std::clamp((x + y) % 256 + grain, 0, 255));
    }
  }
  QImageWriter writer(QString::fromStdString(path), "jpeg");
  writer.setQuality(90);
  if (!writer.write(picture)) Fail("cannot write " + path + ": " + writer.errorString().toStdString());
}

// The child process of the picture measure: the picture rendered, then this
// process's peak resident memory (kB) and the shown image's bytes written to result.
int RenderPictureAlone(const std::string& jpeg, const std::string& result) {
  const QImage shown = RenderPicture(jpeg, kBox);
  if (shown.isNull() || shown.width() > kBox.width() || shown.height() > kBox.height()) return 1;
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmHWM:", 0) != 0) continue;
    std::ofstream(result) << std::stol(line.substr(6)) << " " << shown.sizeInBytes() << "\n";
    return 0;
  }
  return 1;
}

double PdfOverPdftoppm(const std::string& pdf, const std::string& folder) {
  const std::string pdftoppm = QStandardPaths::findExecutable("pdftoppm").toStdString();
  if (pdftoppm.empty()) Fail("pdftoppm is not installed");
  const double ours = Best([&] {
    QImage page;
    const double seconds = Seconds([&] { page = RenderPdfFirstPage(pdf, kBox); });
    if (page.isNull()) Fail("RenderPdfFirstPage made no image of " + pdf);
    return seconds;
  });
  const std::string out = folder + "/pdftoppm";
  const double theirs = Best([&] {
    fs::remove(out + "-01.ppm");
    const ChildRun run = RunChild({pdftoppm, "-r", "72", "-f", "1", "-l", "1", pdf, out});
    if (run.exitCode != 0 || !fs::exists(out + "-01.ppm")) Fail("pdftoppm made no page of " + pdf);
    return run.seconds;
  });
  std::printf("pdf: page one into %dx%d %.1f ms, pdftoppm -r 72 %.1f ms\n", kBox.width(), kBox.height(), ours * 1000,
              theirs * 1000);
  return ours / theirs;
}

double FindMs(const std::string& document, const std::string& folder) {
  const QImage page = RenderPdfFirstPage(document, kBox);
  const ThumbnailCache cache(folder + "/thumbnails");
  const double store = Best([&] {
    bool stored = false;
    const double seconds = Seconds([&] { stored = cache.Store(document, page); });
    if (!stored) Fail("ThumbnailCache::Store failed in " + folder);
    return seconds;
  });
  const double find = Best([&] {
    QImage found;
    const double seconds = Seconds([&] { found = cache.Find(document, kBox.width()); });
    if (found.size() != page.size()) Fail("ThumbnailCache::Find did not find the page it kept");
    return seconds;
  });
  std::printf("cache: Store %.2f ms, Find %.2f ms\n", store * 1000, find * 1000);
  return find * 1000;
}

double PictureMemoryOverBudget(const std::string& jpeg, const std::string& folder) {
  if (QImageReader(QString::fromStdString(jpeg)).size() != kPictureSize) Fail("the picture was not made: " + jpeg);
  const std::string result = folder + "/picture-peak";
  const ChildRun run = RunChild({fs::read_symlink("/proc/self/exe").string(), "--render-picture", jpeg, result});
  long peakKb = 0;
  long long shownBytes = 0;
  std::ifstream(result) >> peakKb >> shownBytes;
  if (run.exitCode != 0 || peakKb <= 0 || shownBytes <= 0) Fail("RenderPicture made no image of " + jpeg);
  const double budget = static_cast<double>(shownBytes) * 1.2 + 50 * kMegabyte;
  std::printf("picture: %dx%d JPEG of %.1f MB, shown %.2f MB, peak %.1f MB in %.2f s\n", kPictureSize.width(),
              kPictureSize.height(), static_cast<double>(fs::file_size(jpeg)) / kMegabyte, shownBytes / kMegabyte,
              peakKb * 1024.0 / kMegabyte, run.seconds);
  return peakKb * 1024.0 / budget;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::string(argv[1]) == "--render-picture") return RenderPictureAlone(argv[2], argv[3]);
  const fs::path work = argc > 1 ? fs::path(argv[1]) : fs::temp_directory_path() / "pellico_preview_bench";
  fs::remove_all(work);
  fs::create_directories(work);
  const std::string folder = work.string(), pdf = folder + "/report.pdf", jpeg = folder + "/photo.jpg";
  // Made before anything large is, in a process that takes its memory with it.
  InChild([&] { MakeJpeg(jpeg); });

  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  MakePdf(pdf);

  const double pdfRatio = PdfOverPdftoppm(pdf, folder);
  const double findMs = FindMs(pdf, folder);
  const double pictureRatio = PictureMemoryOverBudget(jpeg, folder);

  std::printf("pdf page one / pdftoppm:          %8.2f (target <= 1)\n", pdfRatio);
  std::printf("cached preview found:             %8.2f ms (target <= 20)\n", findMs);
  std::printf("picture peak memory / budget:     %8.2f (target <= 1)\n", pictureRatio);
  fs::remove_all(work);
  return 0;
}
