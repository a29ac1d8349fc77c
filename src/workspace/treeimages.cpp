/*
 * Draws the tree's fixed pictures once and hands out picture indices by node kind and file
 * extension. The constructor fills pictures_ in the order of the TreeImage values. IndexOf sends
 * Word and Excel extensions to their letters. For other extensions it caches the theme's icon and
 * appends it after the drawn pictures. Pictures are only ever appended, so an index once handed
 * out keeps its picture.
 */
#include "workspace/treeimages.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include "library/docfiles.h"
#include "workspace/mimetypes.h"

namespace {

constexpr int kSize = 16;

// Each picture is drawn at twice the size and scaled, so the lines stay smooth.
template <class Draw>
QIcon Picture(Draw draw) {
  // The pixmap is 32 pixels and the painter is scaled by 2, so every shape is given in 16-unit
  // coordinates. The icon holds the 32 and 16 pixel versions.
  QPixmap pm(kSize * 2, kSize * 2);
  pm.fill(Qt::transparent);
  {
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(2, 2);
    draw(p);
  }
  QIcon icon;
  icon.addPixmap(pm);
  icon.addPixmap(pm.scaled(kSize, kSize, Qt::KeepAspectRatio, Qt::SmoothTransformation));
  return icon;
}

void House(QPainter& p) {
  p.setPen(QPen(QColor(120, 40, 20), 1));
  p.setBrush(QColor(200, 60, 40));
  p.drawPolygon(QPolygonF({{1, 8}, {8, 1.5}, {15, 8}}));
  p.setPen(QPen(QColor(90, 70, 40), 1));
  p.setBrush(QColor(240, 220, 170));
  p.drawRect(QRectF(3, 8, 10, 7));
  p.setBrush(QColor(120, 80, 40));
  p.drawRect(QRectF(7, 10.5, 3, 4.5));
}

void SmallTree(QPainter& p) {
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(110, 70, 30));
  p.drawRect(QRectF(7, 11, 2, 4.5));
  p.setPen(QPen(QColor(20, 100, 30), 1));
  p.setBrush(QColor(50, 160, 60));
  p.drawPolygon(QPolygonF({{8, 1}, {13, 7}, {10.5, 7}, {14, 11.5}, {2, 11.5}, {5.5, 7}, {3, 7}}));
}

void Folder(QPainter& p, const QColor& fill, const QColor& edge, bool open) {
  p.setPen(QPen(edge, 1));
  p.setBrush(fill.darker(115));
  p.drawPolygon(QPolygonF({{1, 3}, {6, 3}, {7.5, 4.5}, {14, 4.5}, {14, 14}, {1, 14}}));
  p.setBrush(fill);
  if (open)
    p.drawPolygon(QPolygonF({{3, 7}, {15.5, 7}, {13.5, 14}, {1, 14}}));
  else
    p.drawRect(QRectF(1, 6, 13, 8));
}

void Page(QPainter& p, const QColor& fill) {
  p.setPen(QPen(QColor(100, 100, 100), 1));
  p.setBrush(fill);
  p.drawPolygon(QPolygonF({{3, 1}, {10, 1}, {13, 4}, {13, 15}, {3, 15}}));
  p.drawPolyline(QPolygonF({{10, 1}, {10, 4}, {13, 4}}));
}

// Draws a white bold 12-pixel letter centred on a filled rounded square.
void Letter(QPainter& p, const QColor& colour, const char* letter) {
  p.setPen(Qt::NoPen);
  p.setBrush(colour);
  p.drawRoundedRect(QRectF(1, 1, 14, 14), 2.5, 2.5);
  QFont f;
  f.setBold(true);
  f.setPixelSize(12);
  p.setFont(f);
  p.setPen(Qt::white);
  p.drawText(QRectF(1, 1, 14, 14), Qt::AlignCenter, letter);
}

// Draws a white page, then a check mark over it without a brush, so the polyline is not filled.
void Tick(QPainter& p) {
  Page(p, Qt::white);
  p.setPen(QPen(QColor(0, 150, 40), 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.setBrush(Qt::NoBrush);
  p.drawPolyline(QPolygonF({{5, 8.5}, {7.5, 11.5}, {12, 5.5}}));
}

void Arrow(QPainter& p, bool up) {
  p.setPen(QPen(QColor(20, 80, 160), 1));
  p.setBrush(QColor(60, 130, 220));
  QPolygonF arrow({{8, 1.5}, {14, 8}, {10.5, 8}, {10.5, 14.5}, {5.5, 14.5}, {5.5, 8}, {2, 8}});
  // The down arrow mirrors every y around the 16-unit height: 1.5 becomes 14.5 and 8 stays 8.
  if (!up)
    for (QPointF& pt : arrow) pt.setY(16 - pt.y());
  p.drawPolygon(arrow);
}

void Warning(QPainter& p) {
  p.setPen(QPen(QColor(150, 100, 0), 1, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.setBrush(QColor(250, 200, 40));
  p.drawPolygon(QPolygonF({{8, 1.5}, {15, 14.5}, {1, 14.5}}));
  p.setPen(QPen(QColor(60, 40, 0), 2, Qt::SolidLine, Qt::RoundCap));
  p.drawLine(QPointF(8, 6), QPointF(8, 9.5));
  p.drawPoint(QPointF(8, 12.2));
}

// Word's and Excel's own formats after .doc and .xls (documents, with macros,
// templates, binary workbooks) keep their program's letter.
const std::map<std::string, int>& OfficePictures() {
  // Built once, on the first call.
  static const std::map<std::string, int> pictures = {
      {".doc", kImgWord},  {".docx", kImgWord},  {".docm", kImgWord},  {".dot", kImgWord},   {".dotx", kImgWord},
      {".dotm", kImgWord}, {".xls", kImgExcel},  {".xlsx", kImgExcel}, {".xlsm", kImgExcel}, {".xlsb", kImgExcel},
      {".xlt", kImgExcel}, {".xltx", kImgExcel}, {".xltm", kImgExcel},
  };
  return pictures;
}

}  // namespace

// The order must match the TreeImage values. Twelve pictures are drawn here, which is why
// kImgFirstThemed is 12.
TreeImages::TreeImages()
    : pictures_{
          Picture(House),                                                                             // 0
          Picture(SmallTree),                                                                         // 1
          Picture([](QPainter& p) { Folder(p, QColor(80, 140, 230), QColor(30, 70, 150), false); }),  // 2
          Picture([](QPainter& p) { Folder(p, QColor(250, 210, 80), QColor(170, 120, 20), true); }),  // 3
          Picture([](QPainter& p) { Page(p, QColor(255, 240, 150)); }),                               // 4
          Picture([](QPainter& p) { Page(p, Qt::white); }),                                           // 5
          Picture([](QPainter& p) { Letter(p, QColor(40, 90, 200), "W"); }),                          // 6
          Picture([](QPainter& p) { Letter(p, QColor(30, 140, 60), "X"); }),                          // 7
          Picture(Tick),                                                                              // 8
          Picture([](QPainter& p) { Arrow(p, true); }),                                               // 9
          Picture([](QPainter& p) { Arrow(p, false); }),                                              // 10
          Picture(Warning),                                                                           // 11
      } {}

int TreeImages::IndexOf(TDocType kind, const std::string& text) {
  // Any kind other than DtDoc and DtXls is shown as a folder.
  if (kind != DtDoc && kind != DtXls) return kImgFolder;
  const std::string ext = DocExtension(kind, text);
  if (const auto office = OfficePictures().find(ext); office != OfficePictures().end()) return office->second;
  // Plain page is stored before the theme is asked, so an extension with no theme icon is looked
  // up in the theme only once. Later calls return the stored index.
  auto [known, fresh] = typeImages_.try_emplace(ext, kImgPlainPage);
  if (fresh) {
    const QIcon icon = ThemeIconForName("x" + ext);
    if (!icon.isNull()) {
      // The new index is the size before the push: the first themed type gets 12.
      known->second = static_cast<int>(pictures_.size());
      pictures_.push_back(icon);
    }
  }
  return known->second;
}
