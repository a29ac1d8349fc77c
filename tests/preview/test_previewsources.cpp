/*
 * Checks how files become previews. PreviewSourceOf picks a renderer from a file's bytes as well
 * as its name. RenderPdfFirstPage, RenderPicture, EmbeddedThumbnail and RenderTextStart turn a
 * file into an image fitted to a box, and TextStartOf decodes the start of a text. Helpers build
 * inputs in a TempDir: Encoded and Filled make pictures, TurnedJpeg adds an EXIF orientation, Zip
 * packs entries with the external zip program, Pdf draws A4 pages with a known black area, and
 * RelsNaming writes package relationships. Results are judged by size and by sampled pixels
 * through IsReddish, IsBluish and InkOf.
 */
#include "preview/previewsources.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <map>
#include <optional>

#include "platform/text.h"
#include "preview/textstart.h"
#include "qtapp.h"
#include "testfiles.h"

namespace {

using Entries = std::map<std::string, std::string>;

// Encodes with Qt's image writer into memory. A failed save is recorded as a test failure, but
// whatever bytes were written are still returned.
std::string Encoded(const QImage& image, const char* format) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  EXPECT_TRUE(image.save(&buffer, format));
  return bytes.toStdString();
}

QImage Filled(int width, int height, Qt::GlobalColor color) {
  QImage image(width, height, QImage::Format_RGB32);
  image.fill(color);
  return image;
}

// A JPEG whose EXIF says to turn it a quarter clockwise to show it (orientation 6).
std::string TurnedJpeg(const QImage& stored) {
  // The length is given because the bytes contain zeros, which would otherwise end the string
  // early.
  const std::string exif(
      "\xFF\xE1\x00\x22"                  // APP1 and its length
      "Exif\0\0"                          //
      "MM\x00\x2A\x00\x00\x00\x08"        // big-endian TIFF, first IFD at 8
      "\x00\x01"                          // one entry:
      "\x01\x12\x00\x03\x00\x00\x00\x01"  // Orientation, one SHORT,
      "\x00\x06\x00\x00"                  // 6
      "\x00\x00\x00\x00",                 // no next IFD
      36);
  std::string jpeg = Encoded(stored, "jpeg");
  // Offset 2 is just past the two-byte start-of-image marker, so the EXIF segment comes first
  // among the segments.
  return jpeg.insert(2, exif);  // after the start-of-image marker
}

// The loose thresholds let JPEG's colour drift still count as the pure colour.
bool IsReddish(QRgb c) { return qRed(c) > 200 && qBlue(c) < 60; }
bool IsBluish(QRgb c) { return qBlue(c) > 200 && qRed(c) < 60; }

// The pixels that are not near white.
int InkOf(const QImage& image) {
  // A pixel whose grey value is below 160 counts as ink, so an all-white page gives 0.
  int ink = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) ink += qGray(image.pixel(x, y)) < 160;
  return ink;
}

// A relationships template in which %1 is filled by QString::arg with the thumbnail relationship,
// or with nothing.
const char* const kRels =
    R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
    R"(<Relationship Id="rId3" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/extended-properties" Target="docProps/app.xml"/>)"
    R"(%1)"
    R"(<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="word/document.xml"/>)"
    R"(</Relationships>)";

// Package relationships naming target as the thumbnail; none when target is empty.
std::string RelsNaming(const std::string& target) {
  // An empty target gives an empty QString, so %1 vanishes and the package names no thumbnail.
  const QString thumbnail =
      target.empty()
          ? QString()
          : QString(R"(<Relationship Id="rId2" )"
                    R"(Type="http://schemas.openxmlformats.org/package/2006/relationships/metadata/thumbnail" )"
                    R"(Target="%1"/>)")
                .arg(QString::fromStdString(target));
  return QString(kRels).arg(thumbnail).toStdString();
}

class PreviewSourcesTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { EnsureQtApp(); }

  // Returns the full path, so a test can write a file and pass it on in one call.
  std::string Write(const std::string& name, const std::string& bytes) {
    WriteFile(temp_.Path(name), bytes);
    return temp_.Path(name);
  }

  // A zip of the entries, made by the zip program.
  std::string Zip(const std::string& name, const Entries& entries) {
    // Each archive gets its own staging folder, so entries from different cases never mix.
    const std::string staging = temp_.Path("staging-" + name);
    for (const auto& [entry, bytes] : entries) WriteFile(staging + "/" + entry, bytes);
    QProcess zip;
    zip.setWorkingDirectory(QString::fromStdString(staging));
    // zip runs inside the staging folder on ".", so entry names are relative, as in
    // "word/document.xml". -X leaves out extra file attributes.
    zip.start("zip", {"-q", "-X", "-r", QString::fromStdString(temp_.Path(name)), "."});
    // A limit of -1 waits for zip without a time limit.
    EXPECT_TRUE(zip.waitForFinished(-1) && zip.exitCode() == 0) << "zip " << name;
    return temp_.Path(name);
  }

  // An A4 PDF of pages: page one has its top-left quarter black, the others are black.
  std::string Pdf(const std::string& name, QPageLayout::Orientation orientation, int pages) {
    QPdfWriter writer(QString::fromStdString(temp_.Path(name)));
    writer.setPageSize(QPageSize(QPageSize::A4));
    writer.setPageOrientation(orientation);
    QPainter painter(&writer);
    // The viewport is the printable page in device units, so the quarter and the text scale with
    // the writer's resolution.
    const QRect page = painter.viewport();
    painter.fillRect(0, 0, page.width() / 2, page.height() / 2, Qt::black);
    painter.drawText(page.width() / 10, page.height() * 3 / 4, "Page one");
    // Pages after the first are solid black, so rendering any page but page one would read black
    // at the bottom right.
    for (int i = 1; i < pages; ++i) {
      writer.newPage();
      painter.fillRect(page, Qt::black);
    }
    painter.end();
    return temp_.Path(name);
  }

  TempDir temp_;
};

TEST_F(PreviewSourcesTest, SourceByWhatTheFileHolds) {
  // A header of 512 bytes made of the eight given leading bytes and zeros. The .doc, .xls, .ppt
  // and Kingsoft cases share it, so only the name tells those apart.
  const std::string ole = std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + std::string(504, '\0');
  const std::string zip = ReadFile(Zip("any.zip", {{"a.xml", "<a/>"}}));
  const std::string pdf = "%PDF-1.4\n1 0 obj\n<<>>\nendobj\n%%EOF\n";
  struct Case {
    std::string name, bytes;
    PreviewSource expected;
  };
  // The same zip bytes give Thumbnail for office extensions but None for .zip, while a PDF without
  // an extension is still found by its content.
  const Case cases[] = {
      {"paper.pdf", pdf, PreviewSource::Pdf},
      {"no extension", pdf, PreviewSource::Pdf},
      {"photo.png", Encoded(Filled(4, 4, Qt::red), "png"), PreviewSource::Picture},
      {"photo.jpg", Encoded(Filled(4, 4, Qt::red), "jpeg"), PreviewSource::Picture},
      {"report.docx", zip, PreviewSource::Thumbnail},
      {"sheet.xlsx", zip, PreviewSource::Thumbnail},
      {"slides.pptx", zip, PreviewSource::Thumbnail},
      {"notes.odt", zip, PreviewSource::Thumbnail},
      {"table.ods", zip, PreviewSource::Thumbnail},
      {"notes.txt", "hello\n", PreviewSource::Text},
      {"中文.txt", Utf8ToCp936("中文的文本\n"), PreviewSource::Text},
      {"rows.csv", "a,b\n1,2\n", PreviewSource::Text},
      {"old.doc", ole, PreviewSource::Office},
      {"old.xls", ole, PreviewSource::Office},
      {"old.ppt", ole, PreviewSource::Office},
      {"letter.rtf", "{\\rtf1\\ansi hello}", PreviewSource::Office},
      {"kingsoft.wps", ole, PreviewSource::Office},
      {"kingsoft.et", ole, PreviewSource::Office},
      {"kingsoft.dps", ole, PreviewSource::Office},
      {"archive.zip", zip, PreviewSource::None},
      {"blob.bin", std::string("\x01\x02\x03\x00\xFF\xFE\x00\x07", 8), PreviewSource::None},
  };
  for (const Case& c : cases) EXPECT_EQ(PreviewSourceOf(Write(c.name, c.bytes)), c.expected) << c.name;
}

TEST_F(PreviewSourcesTest, PdfPageOneFitsTheBox) {
  struct Case {
    QPageLayout::Orientation orientation;
    QSize box, expected;
  };
  // A4 is 210 by 297, about 0.707 wide to tall. A 512 box gives 362 by 512 portrait or 512 by 362
  // landscape. In a 300 by 100 box the height limits the page: 100 × 0.707 rounds to 71.
  const Case cases[] = {
      {QPageLayout::Portrait, {512, 512}, {362, 512}},
      {QPageLayout::Landscape, {512, 512}, {512, 362}},
      {QPageLayout::Portrait, {300, 100}, {71, 100}},
  };
  for (const Case& c : cases) {
    const QImage page = RenderPdfFirstPage(Pdf("paper.pdf", c.orientation, 3), c.box);
    ASSERT_FALSE(page.isNull());
    EXPECT_EQ(page.size(), c.expected);
    // Page one, not another: black at the top left, white at the bottom right.
    EXPECT_LT(qGray(page.pixel(page.width() / 4, page.height() / 4)), 40);
    EXPECT_GT(qGray(page.pixel(page.width() - 2, page.height() - 2)), 215);
  }
}

TEST_F(PreviewSourcesTest, PictureIsDecodedAtTheSizeThatFits) {
  struct Case {
    std::string name, bytes;
    QSize box, expected;
  };
  // Pictures are scaled down to fit and never up. 800×400 in 200 gives 200×100, and 50×30 stays as
  // it is. 4000×3000 gives 512×384 in a 512 box, and 100×75 in a 100×512 box, where the width
  // limits it.
  const Case cases[] = {
      {"wide.png", Encoded(Filled(800, 400, Qt::red), "png"), {200, 200}, {200, 100}},
      {"small.png", Encoded(Filled(50, 30, Qt::red), "png"), {200, 200}, {50, 30}},
      {"large.jpg", Encoded(Filled(4000, 3000, Qt::red), "jpeg"), {512, 512}, {512, 384}},
      {"tall box.jpg", Encoded(Filled(4000, 3000, Qt::red), "jpeg"), {100, 512}, {100, 75}},
  };
  for (const Case& c : cases) {
    const QImage picture = RenderPicture(Write(c.name, c.bytes), c.box);
    EXPECT_EQ(picture.size(), c.expected) << c.name;
    EXPECT_TRUE(!picture.isNull() && IsReddish(picture.pixel(0, 0))) << c.name;
  }
}

TEST_F(PreviewSourcesTest, PictureIsTurnedAsItsExifSays) {
  // Stored wide, red on the left: shown tall, red at the top.
  QImage stored(400, 200, QImage::Format_RGB32);
  stored.fill(Qt::blue);
  // The left half, 200×200, is red and the right half blue.
  QPainter(&stored).fillRect(0, 0, 200, 200, Qt::red);
  const QImage picture = RenderPicture(Write("turned.jpg", TurnedJpeg(stored)), {100, 100});
  // Turned a quarter clockwise, the 400×200 picture becomes 200×400 with the red half on top;
  // fitted into 100×100 it is 50×100.
  ASSERT_EQ(picture.size(), QSize(50, 100));
  EXPECT_TRUE(IsReddish(picture.pixel(25, 10)));
  EXPECT_TRUE(IsBluish(picture.pixel(25, 90)));
}

TEST_F(PreviewSourcesTest, WhatCannotBeRenderedIsNull) {
  // Each broken or missing input must give a null image rather than a partial one.
  const std::string png = Encoded(Filled(100, 100, Qt::red), "png");
  const std::string brokenPdf = Write("broken.pdf", "%PDF-1.4\n1 0 obj\n<< /Type /Cata");
  const std::string brokenPicture = Write("broken.png", png.substr(0, 40) + std::string(200, 'x'));
  const std::string missing = temp_.Path("missing");
  EXPECT_TRUE(RenderPdfFirstPage(brokenPdf, {512, 512}).isNull());
  EXPECT_TRUE(RenderPdfFirstPage(missing, {512, 512}).isNull());
  EXPECT_TRUE(RenderPicture(brokenPicture, {512, 512}).isNull());
  EXPECT_TRUE(RenderPicture(missing, {512, 512}).isNull());
  // A PDF handed to the picture renderer is not a picture, so the result is null.
  EXPECT_TRUE(RenderPicture(brokenPdf, {512, 512}).isNull());
  EXPECT_TRUE(RenderTextStart(missing, {512, 512}).isNull());
}

TEST_F(PreviewSourcesTest, EmbeddedThumbnailIsTheOneThePackageNames) {
  const std::string jpeg = Encoded(Filled(120, 90, Qt::red), "jpeg");
  const std::string png = Encoded(Filled(64, 48, Qt::red), "png");
  const Entries word = {{"[Content_Types].xml", "<Types/>"}, {"word/document.xml", "<w:document/>"}};
  struct Case {
    std::string name;
    Entries entries;
    std::optional<QSize> expected;  // nothing: no thumbnail
  };
  // The thumbnail relationship's target is found with or without a leading slash. A thumbnail file
  // alone, with no relationship naming it, is not used. A named EMF is not decodable and a named
  // entry that is absent gives nothing. ODF packages use Thumbnails/thumbnail.png without any
  // relationship.
  const Case cases[] = {
      {"report.docx",
       {{"_rels/.rels", RelsNaming("docProps/thumbnail.jpeg")}, {"docProps/thumbnail.jpeg", jpeg}},
       QSize(120, 90)},
      {"slides.pptx", {{"_rels/.rels", RelsNaming("/docProps/thumb.png")}, {"docProps/thumb.png", png}}, QSize(64, 48)},
      {"plain.docx", {{"_rels/.rels", RelsNaming("")}, {"docProps/thumbnail.jpeg", jpeg}}, std::nullopt},
      {"vector.docx",
       {{"_rels/.rels", RelsNaming("docProps/thumbnail.emf")}, {"docProps/thumbnail.emf", " EMF not a picture"}},
       std::nullopt},
      {"named but missing.docx", {{"_rels/.rels", RelsNaming("docProps/thumbnail.jpeg")}}, std::nullopt},
      {"notes.odt",
       {{"mimetype", "application/vnd.oasis.opendocument.text"}, {"Thumbnails/thumbnail.png", png}},
       QSize(64, 48)},
      {"bare.odt", {{"mimetype", "application/vnd.oasis.opendocument.text"}}, std::nullopt},
  };
  for (const Case& c : cases) {
    // Every case starts from a minimal Word package and adds or overrides its own entries.
    Entries entries = word;
    entries.insert(c.entries.begin(), c.entries.end());
    const QImage thumbnail = EmbeddedThumbnail(Zip(c.name, entries));
    if (!c.expected) {
      EXPECT_TRUE(thumbnail.isNull()) << c.name;
      continue;
    }
    EXPECT_EQ(thumbnail.size(), *c.expected) << c.name;
    EXPECT_TRUE(!thumbnail.isNull() && IsReddish(thumbnail.pixel(5, 5))) << c.name;
  }
  // A .docx that is not a zip at all gives a null image.
  EXPECT_TRUE(EmbeddedThumbnail(Write("not a zip.docx", "plain text")).isNull());
}

TEST(TextStart, DecodedByMarkElseUtf8ElseGb18030) {
  const std::string utf8 = "中文 text";
  const QString utf16 = QString::fromStdString(utf8);
  const std::string le(reinterpret_cast<const char*>(utf16.utf16()), static_cast<size_t>(utf16.size()) * 2);
  std::string be = le;
  // The big-endian form is the same code units with each byte pair swapped.
  for (size_t i = 0; i + 1 < be.size(); i += 2) std::swap(be[i], be[i + 1]);
  struct Case {
    std::string bytes;
    bool cut;
    std::string expected;
  };
  // A byte-order mark chooses UTF-16 or strips the UTF-8 mark. Bytes that are not UTF-8 are
  // decoded as GB18030, whether or not they were cut. "\xE4\xB8" is the first two bytes of a
  // three-byte UTF-8 character. When cut is true they are dropped as a partial character;
  // otherwise the whole text falls back to GB18030, which gives the expected string.
  const Case cases[] = {
      {utf8, false, utf8},
      {"\xEF\xBB\xBF" + utf8, false, utf8},
      {"\xFF\xFE" + le, false, utf8},
      {"\xFE\xFF" + be, false, utf8},
      {Utf8ToCp936(utf8), false, utf8},
      {Utf8ToCp936(utf8), true, utf8},
      // A character cut at the end of what was read is left out, and the rest is UTF-8...
      {"ab\xE4\xB8", true, "ab"},
      // ...but whole bytes that are not UTF-8 are GB18030.
      {"ab\xE4\xB8", false, "ab涓"},
      {"", false, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(TextStartOf(c.bytes, c.cut).toStdString(), c.expected) << c.expected;
}

TEST_F(PreviewSourcesTest, TextIsDrawnAsAPortraitPage) {
  std::string lines;
  // Three hundred lines are more than fit on the page, so the page is drawn full however the text
  // was decoded.
  for (int i = 0; i < 300; ++i) lines += "第" + std::to_string(i) + "行 the line of text\n";
  const QString text = QString::fromStdString(lines);
  const std::string utf16 =
      "\xFF\xFE" + std::string(reinterpret_cast<const char*>(text.utf16()), static_cast<size_t>(text.size()) * 2);
  struct Case {
    std::string name, bytes;
  };
  const Case cases[] = {
      {"utf8.txt", lines},
      {"gb18030.txt", Utf8ToCp936(lines)},
      {"utf16.txt", utf16},
  };
  for (const Case& c : cases) {
    const QImage page = RenderTextStart(Write(c.name, c.bytes), {512, 512});
    // A 512 box gives the A4 portrait page 362 by 512, the same fit as a PDF's first page.
    EXPECT_EQ(page.size(), QSize(362, 512)) << c.name;
    EXPECT_GT(InkOf(page), 1000) << c.name;
    // The top-left corner lies in the margin and stays pure white.
    EXPECT_EQ(page.pixel(1, 1), qRgb(255, 255, 255)) << c.name;
  }
  const QImage empty = RenderTextStart(Write("empty.txt", ""), {100, 200});
  // In a 100×200 box the width limits the page: 100 × 297 / 210 is 141.4, which gives 141. An
  // empty file still gives a blank page with no ink.
  EXPECT_EQ(empty.size(), QSize(100, 141));
  EXPECT_EQ(InkOf(empty), 0);
}

}  // namespace
