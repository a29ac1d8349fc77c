#include "preview/previewsources.h"

#include <poppler-qt6.h>

#include <QFile>
#include <QFont>
#include <QFontMetrics>
#include <QImageReader>
#include <QMimeDatabase>
#include <QPainter>
#include <QStringList>
#include <QXmlStreamReader>
#include <algorithm>
#include <memory>
#include <optional>

#include "library/boundedrun.h"
#include "preview/textstart.h"

namespace {

// Office files LibreOffice converts, by the start of their MIME type.
constexpr const char* kOfficeTypes[] = {
    "application/msword",
    "application/vnd.ms-word",
    "application/vnd.ms-excel",
    "application/vnd.ms-powerpoint",
    "application/vnd.ms-works",
    "application/rtf",
    "text/rtf",
    "application/vnd.sun.xml.",
    "application/wps-office.",
};
// Kingsoft WPS files, which the MIME database may not know: OLE storage by content.
constexpr const char* kKingsoftExtensions[] = {".wps", ".wpt", ".et", ".ett", ".dps", ".dpt"};

bool StartsWithAny(const QString& text, const auto& prefixes) {
  return std::any_of(std::begin(prefixes), std::end(prefixes),
                     [&](const char* prefix) { return text.startsWith(QLatin1String(prefix)); });
}

bool EndsWithAny(const QString& text, const auto& suffixes) {
  return std::any_of(std::begin(suffixes), std::end(suffixes),
                     [&](const char* suffix) { return text.endsWith(QLatin1String(suffix), Qt::CaseInsensitive); });
}

bool IsReadablePicture(const QMimeType& type) {
  static const QList<QByteArray> readable = QImageReader::supportedMimeTypes();
  if (readable.contains(type.name().toLatin1())) return true;
  const QStringList aliases = type.aliases();
  return std::any_of(aliases.begin(), aliases.end(),
                     [](const QString& alias) { return readable.contains(alias.toLatin1()); });
}

QSize FitInto(QSize size, QSize box) {
  if (size.width() <= box.width() && size.height() <= box.height()) return size;
  return size.scaled(box, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
}

// One entry of the zip, capped: a thumbnail is small.
std::optional<std::string> ZipEntry(const std::string& zip, const std::string& entry) {
  constexpr int kTimeoutMs = 5000;
  constexpr size_t kMaxBytes = size_t{8} << 20;
  BoundedRun run = RunBounded({"unzip", "-p", zip, entry}, kTimeoutMs, kMaxBytes);
  if (run.ending != BoundedRun::Ended) return std::nullopt;
  return std::move(run.output);
}

// The part the package relationships name as the thumbnail, without its leading "/".
std::optional<std::string> OoxmlThumbnailPart(const std::string& rels) {
  QXmlStreamReader xml(QByteArray::fromStdString(rels));
  while (!xml.atEnd()) {
    if (xml.readNext() != QXmlStreamReader::StartElement || xml.name() != QLatin1String("Relationship")) continue;
    const QXmlStreamAttributes attributes = xml.attributes();
    if (!attributes.value("Type").endsWith(QLatin1String("/metadata/thumbnail"))) continue;
    QString target = attributes.value("Target").toString();
    while (target.startsWith('/')) target.remove(0, 1);
    return target.toStdString();
  }
  return std::nullopt;
}

// A4's portrait page.
constexpr double kPageAspect = 210.0 / 297.0;

}  // namespace

PreviewSource PreviewSourceOf(const std::string& path) {
  const QString name = QString::fromStdString(path);
  const QMimeType type = QMimeDatabase().mimeTypeForFile(name);
  const QString mime = type.name();
  if (type.inherits("application/pdf")) return PreviewSource::Pdf;
  if (IsReadablePicture(type)) return PreviewSource::Picture;
  if (mime.startsWith("application/vnd.openxmlformats-officedocument.") ||
      mime.startsWith("application/vnd.oasis.opendocument."))
    return PreviewSource::Thumbnail;
  if (StartsWithAny(mime, kOfficeTypes) || EndsWithAny(name, kKingsoftExtensions)) return PreviewSource::Office;
  if (type.inherits("text/plain")) return PreviewSource::Text;
  return PreviewSource::None;
}

QImage RenderPdfFirstPage(const std::string& path, QSize box) {
  const std::unique_ptr<Poppler::Document> document = Poppler::Document::load(QString::fromStdString(path));
  if (!document || document->isLocked() || document->numPages() < 1) return {};
  const std::unique_ptr<Poppler::Page> page = document->page(0);
  if (!page) return {};
  const QSizeF points = page->pageSizeF();
  if (points.isEmpty() || box.isEmpty()) return {};
  // Rendered straight at the size shown: the resolution at which the page fills the box.
  const QSize shown = points.scaled(QSizeF(box), Qt::KeepAspectRatio).toSize().expandedTo(QSize(1, 1));
  const double dpi = 72.0 * shown.width() / points.width();
  document->setRenderHint(Poppler::Document::Antialiasing, true);
  document->setRenderHint(Poppler::Document::TextAntialiasing, true);
  return page->renderToImage(dpi, dpi, 0, 0, shown.width(), shown.height());
}

QImage RenderPicture(const std::string& path, QSize box) {
  QImageReader reader(QString::fromStdString(path));
  reader.setAutoTransform(true);
  const QSize stored = reader.size();
  if (!stored.isValid()) {
    // A format that tells no size before it is read: decoded whole, then fitted.
    const QImage image = reader.read();
    return image.isNull() ? image
                          : image.scaled(FitInto(image.size(), box), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  }
  // The size is of the picture as stored; the scaled size is asked for before it is
  // turned, so a turn by a quarter fits the other way round.
  const bool turned = reader.transformation() & QImageIOHandler::TransformationRotate90;
  const QSize shown = FitInto(turned ? stored.transposed() : stored, box);
  reader.setScaledSize(turned ? shown.transposed() : shown);
  return reader.read();
}

QImage EmbeddedThumbnail(const std::string& path) {
  // An OpenDocument file has no package relationships.
  std::string part = "Thumbnails/thumbnail.png";
  if (const std::optional<std::string> rels = ZipEntry(path, "_rels/.rels")) {
    const std::optional<std::string> named = OoxmlThumbnailPart(*rels);
    if (!named) return {};
    part = *named;
  }
  const std::optional<std::string> bytes = ZipEntry(path, part);
  QImage image;
  if (bytes) image.loadFromData(QByteArray::fromStdString(*bytes));
  return image;
}

QImage RenderTextStart(const std::string& path, QSize box) {
  constexpr qint64 kReadBytes = 4096;
  QFile file(QString::fromStdString(path));
  if (box.isEmpty() || !file.open(QIODevice::ReadOnly)) return {};
  const QByteArray bytes = file.read(kReadBytes);
  const QString text = TextStartOf(std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())),
                                   bytes.size() == kReadBytes && !file.atEnd());

  const QSize pageSize = QSizeF(kPageAspect, 1.0).scaled(QSizeF(box), Qt::KeepAspectRatio).toSize().expandedTo({1, 1});
  QImage page(pageSize, QImage::Format_RGB32);
  page.fill(Qt::white);
  QPainter painter(&page);
  painter.setRenderHint(QPainter::TextAntialiasing);
  QFont font;
  font.setFamilies({"Noto Sans Mono CJK SC", "Noto Sans CJK SC", "monospace"});
  // About sixty columns across the page, as a printed page of plain text has.
  font.setPixelSize(std::max(4, pageSize.width() / 40));
  painter.setFont(font);
  painter.setPen(QColor(0x20, 0x20, 0x20));
  const int margin = pageSize.width() / 12;
  const QRect area = page.rect().adjusted(margin, margin, -margin, -margin);
  painter.setClipRect(area);
  const QFontMetrics metrics(font);
  // Set as printed text is: the CJK fonts' own line spacing looks double.
  const int lineStep = font.pixelSize() * 13 / 10;
  int baseline = area.top() + metrics.ascent();
  for (QString line : text.split('\n')) {
    if (baseline + metrics.descent() > area.bottom()) break;
    line.remove('\r').replace('\t', "    ");
    painter.drawText(area.left(), baseline, line);
    baseline += lineStep;
  }
  return page;
}
