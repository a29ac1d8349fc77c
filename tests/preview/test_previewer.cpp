// The previewer: answers by ticket from the cache or the file's renderer, office
// files through the worker (or none without LibreOffice), failures noted, and the
// newest of many quick requests answered.
#include "preview/previewer.h"

#include <gtest/gtest.h>

#include <QPainter>
#include <QPdfWriter>
#include <QTest>
#include <map>
#include <string>

#include "qtapp.h"
#include "testfiles.h"

namespace {

constexpr int kWaitMs = 20000;

// A worker that writes the run's PDF for any file, and hangs on one named "hang".
constexpr const char* kWorker = R"(echo ready
while IFS='	' read -r pdf file; do
  case "${file##*/}" in
    *hang*) sleep 1000 & wait ;;
    *) cp "$1" "$pdf"; echo ok ;;
  esac
done
)";

class PreviewerTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { EnsureQtApp(); }
  void SetUp() override {
    QPdfWriter writer(QString::fromStdString(dir_.Path("page.pdf")));
    writer.setPageSize(QPageSize(QPageSize::A4));
    QPainter painter(&writer);
    painter.fillRect(QRect(0, 0, 2000, 2000), Qt::black);
    painter.end();
    QImage picture(300, 150, QImage::Format_RGB32);
    picture.fill(Qt::blue);
    ASSERT_TRUE(picture.save(QString::fromStdString(dir_.Path("picture.png"))));
    WriteFile(dir_.Path("worker.sh"), kWorker);
  }

  // A previewer whose office files go to the worker above, or to none.
  std::unique_ptr<Previewer> Make(bool withOffice, int perFileMs = 10000) {
    Previewer::Options options;
    options.cacheRoot = dir_.Path("thumbnails");
    const std::string worker = dir_.Path("worker.sh");
    const std::string pdf = dir_.Path("page.pdf");
    options.findOffice = [=]() -> std::optional<OfficeConverter::Options> {
      if (!withOffice) return std::nullopt;
      return OfficeConverter::Options{{"/bin/sh", worker, pdf}, 10000, perFileMs};
    };
    auto previewer = std::make_unique<Previewer>(options);
    QObject::connect(previewer.get(), &Previewer::Ready,
                     [this](quint64 ticket, const QImage& image, Previewer::Missing missing) {
                       answers_[ticket] = {image, missing};
                     });
    return previewer;
  }
  // Waits for the answer to the ticket.
  bool Answered(quint64 ticket) {
    return QTest::qWaitFor([&] { return answers_.count(ticket) > 0; }, kWaitMs);
  }

  struct Answer {
    QImage image;
    Previewer::Missing missing;
  };
  std::map<quint64, Answer> answers_;
  TempDir dir_;
};

TEST_F(PreviewerTest, EachKindIsAnsweredByItsTicketAndKeptInTheCache) {
  WriteFile(dir_.Path("合同.doc"), "not really Word");
  WriteFile(dir_.Path("data.bin"), std::string("\x01\x02\x03\x00\xff", 5));
  const struct {
    const char* file;
    bool image;
    Previewer::Missing missing;
  } cases[] = {
      {"picture.png", true, Previewer::Missing::None},
      {"page.pdf", true, Previewer::Missing::None},
      {"合同.doc", true, Previewer::Missing::None},  // page one from the worker
      {"data.bin", false, Previewer::Missing::NoSource},
  };
  std::unique_ptr<Previewer> previewer = Make(true);
  quint64 ticket = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    previewer->Request(++ticket, dir_.Path(c.file));
    ASSERT_TRUE(Answered(ticket));
    EXPECT_EQ(!answers_[ticket].image.isNull(), c.image);
    EXPECT_EQ(answers_[ticket].missing, c.missing);
    if (!c.image) continue;
    EXPECT_FALSE(ThumbnailCache(dir_.Path("thumbnails")).Find(dir_.Path(c.file), 256).isNull());
  }
  // Answered again from the cache, even with the worker gone.
  previewer = Make(false);
  previewer->Request(++ticket, dir_.Path("合同.doc"));
  ASSERT_TRUE(Answered(ticket));
  EXPECT_FALSE(answers_[ticket].image.isNull());
}

TEST_F(PreviewerTest, OfficeFilesWithoutLibreOfficeOrOverTheTimeLimit) {
  WriteFile(dir_.Path("报告.xls"), "cells");
  WriteFile(dir_.Path("hang.ppt"), "slides");
  std::unique_ptr<Previewer> previewer = Make(false);
  previewer->Request(1, dir_.Path("报告.xls"));
  ASSERT_TRUE(Answered(1));
  EXPECT_EQ(answers_[1].missing, Previewer::Missing::NoOffice);
  // Not a failure of the file: LibreOffice installed later makes its preview.
  EXPECT_FALSE(ThumbnailCache(dir_.Path("thumbnails")).Failed(dir_.Path("报告.xls")));

  previewer = Make(true, 300);
  previewer->Request(2, dir_.Path("hang.ppt"));
  ASSERT_TRUE(Answered(2));
  EXPECT_EQ(answers_[2].missing, Previewer::Missing::Failed);
  EXPECT_TRUE(ThumbnailCache(dir_.Path("thumbnails")).Failed(dir_.Path("hang.ppt")));
  // The worker is started anew for the next file.
  previewer->Request(3, dir_.Path("报告.xls"));
  ASSERT_TRUE(Answered(3));
  EXPECT_FALSE(answers_[3].image.isNull());
}

TEST_F(PreviewerTest, TheNewestOfManyQuickRequestsIsAnswered) {
  std::unique_ptr<Previewer> previewer = Make(false);
  constexpr quint64 kRequests = 40;
  for (quint64 ticket = 1; ticket <= kRequests; ++ticket) {
    QImage picture(200 + int(ticket), 100, QImage::Format_RGB32);
    picture.fill(Qt::green);
    const std::string file = dir_.Path("p" + std::to_string(ticket) + ".png");
    ASSERT_TRUE(picture.save(QString::fromStdString(file)));
    previewer->Request(ticket, file);
  }
  ASSERT_TRUE(Answered(kRequests));
  EXPECT_EQ(answers_[kRequests].image.width(), 200 + int(kRequests));
  // Each answer is for its own file.
  for (const auto& [ticket, answer] : answers_) EXPECT_EQ(answer.image.width(), 200 + int(ticket));
}

TEST_F(PreviewerTest, EndingDuringAConversionCutsItShort) {
  WriteFile(dir_.Path("hang.doc"), "words");
  std::unique_ptr<Previewer> previewer = Make(true, 60000);
  previewer->Request(1, dir_.Path("hang.doc"));
  QTest::qWait(300);
  const auto started = std::chrono::steady_clock::now();
  previewer.reset();
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
  // Cut short is no failure of the file.
  EXPECT_FALSE(ThumbnailCache(dir_.Path("thumbnails")).Failed(dir_.Path("hang.doc")));
}

}  // namespace
