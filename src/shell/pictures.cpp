/*
 * Draws every menu and tool-bar picture with QPainter instead of loading image files. Draw paints
 * one Picture on a 16 by 16 grid, using small shape helpers that each set their own pen and brush
 * before drawing. Render scales that grid onto a square pixmap, and PictureIcon gathers several
 * sizes into one icon. MenuImage and ToolImage look up the index numbers used by the menus and
 * tool bar in fixed tables and give a null icon when an index has no entry.
 */
#include "shell/pictures.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QTransform>
#include <cmath>
#include <map>

namespace {

// Every picture is drawn on a 16 by 16 grid and scaled to the pixmap's size.
const QColor kOutline(70, 70, 70);
const QColor kFolder(240, 196, 64);
const QColor kFolderDark(200, 150, 30);
const QColor kLibrary(70, 120, 200);
const QColor kGreen(40, 150, 60);
const QColor kRed(205, 40, 40);
const QColor kBlue(40, 90, 200);

// Round caps and joins keep line ends and corners soft at every scale; the width is in grid units,
// so a 1.0 pen becomes 3 pixels in a 48 pixel icon.
QPen Pen(const QColor& c, double w = 1.0) { return QPen(c, w, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin); }

void Page(QPainter& p, const QRectF& r, const QColor& fill = Qt::white) {
  // The folded corner is a square 35% of the page's width: for a width of 10 it cuts 3.5 off the
  // top right corner.
  const double fold = r.width() * 0.35;
  QPainterPath path;
  // The outline runs clockwise from the top left and cuts the top right corner diagonally; the two
  // lines after it draw the fold's inner edges.
  path.moveTo(r.left(), r.top());
  path.lineTo(r.right() - fold, r.top());
  path.lineTo(r.right(), r.top() + fold);
  path.lineTo(r.right(), r.bottom());
  path.lineTo(r.left(), r.bottom());
  path.closeSubpath();
  p.setPen(Pen(kOutline));
  p.setBrush(fill);
  p.drawPath(path);
  p.drawLine(QPointF(r.right() - fold, r.top()), QPointF(r.right() - fold, r.top() + fold));
  p.drawLine(QPointF(r.right() - fold, r.top() + fold), QPointF(r.right(), r.top() + fold));
}

void TextLines(QPainter& p, const QRectF& r, int lines) {
  p.setPen(Pen(QColor(150, 150, 150)));
  for (int i = 0; i < lines; ++i) {
    // Rows start 5 below the top and are 2.2 apart, and a row is skipped once it would pass bottom
    // minus 1. For smallPage (top 1, bottom 13) the rows fall at 6, 8.2 and 10.4, and the fourth,
    // at 12.6, is dropped, so four requested lines give three.
    const double y = r.top() + 5 + i * 2.2;
    if (y > r.bottom() - 1) break;
    p.drawLine(QPointF(r.left() + 2, y), QPointF(r.right() - 2, y));
  }
}

void Folder(QPainter& p, const QRectF& r, const QColor& fill = kFolder) {
  p.setPen(Pen(kFolderDark));
  p.setBrush(fill.darker(110));
  // The tab covers 45% of the width and is 2.5 high; the body starts 2 below the top, so it
  // overlaps the tab and hides the tab's lower edge.
  p.drawRect(QRectF(r.left(), r.top(), r.width() * 0.45, 2.5));
  p.setBrush(fill);
  p.drawRect(QRectF(r.left(), r.top() + 2, r.width(), r.height() - 2));
}

void Cylinder(QPainter& p, const QRectF& r, const QColor& fill = kLibrary) {
  // e is the height of the end ellipses, 28% of the height (3.36 for a height of 12). The body
  // rectangle runs from the middle of the top ellipse to the middle of the bottom one.
  const double e = r.height() * 0.28;
  p.setPen(Pen(fill.darker(150)));
  p.setBrush(fill);
  p.drawRect(QRectF(r.left(), r.top() + e / 2, r.width(), r.height() - e));
  p.drawEllipse(QRectF(r.left(), r.bottom() - e, r.width(), e));
  p.setPen(Qt::NoPen);
  // Painting the body again without a pen, inset by 0.5, hides the upper half of the bottom
  // ellipse's outline, so only its lower curve shows.
  p.drawRect(QRectF(r.left() + 0.5, r.top() + e / 2, r.width() - 1, r.height() - e));
  p.setPen(Pen(fill.darker(150)));
  p.setBrush(fill.lighter(140));
  // The lighter top ellipse is drawn last so that it lies over the body; the two side lines then
  // restore the edges that the pen-less fill covered.
  p.drawEllipse(QRectF(r.left(), r.top(), r.width(), e));
  p.drawLine(QPointF(r.left(), r.top() + e / 2), QPointF(r.left(), r.bottom() - e / 2));
  p.drawLine(QPointF(r.right(), r.top() + e / 2), QPointF(r.right(), r.bottom() - e / 2));
}

void Arrow(QPainter& p, QPointF from, QPointF to, const QColor& c, double width = 2.0) {
  p.setPen(Pen(c, width));
  p.drawLine(from, to);
  const QPointF d = to - from;
  const double len = std::hypot(d.x(), d.y());
  // u is the unit direction of the shaft and n is perpendicular to it; the head's corners are
  // placed along these two vectors.
  const QPointF u = d / len, n(-u.y(), u.x());
  // The head grows with the shaft's width: a width of 2 gives a head 4.5 long and 7.2 wide at its
  // base, since each side is 0.8 times the length.
  const double head = 2.5 + width;
  // The point reaches 1 past the shaft's end, so the round cap of the thick line stays hidden
  // inside the head.
  QPolygonF tip{to + u * 1.0, to - u * head + n * head * 0.8, to - u * head - n * head * 0.8};
  p.setPen(Pen(c, 1));
  p.setBrush(c);
  p.drawPolygon(tip);
}

// A half turn ending in an arrow head: undo turns left (mirrored), redo right.
void TurnArrow(QPainter& p, bool mirrored) {
  p.save();
  // The transform maps x to 16 − x, mirroring the picture about the grid's middle; save and
  // restore keep the mirror from reaching later drawing.
  if (mirrored) p.setTransform(QTransform(-1, 0, 0, 1, 16, 0), true);
  p.setPen(Pen(kBlue, 2.0));
  p.setBrush(Qt::NoBrush);
  // Qt angles are in sixteenths of a degree: the arc starts at the top (90°) and sweeps 180°
  // through the left, from (7, 4) down to (7, 13), which is where the bottom line and the arrow
  // begin.
  p.drawArc(QRectF(2, 4, 10, 9), 90 * 16, 180 * 16);
  p.drawLine(QPointF(7, 13), QPointF(10, 13));
  Arrow(p, QPointF(6, 4), QPointF(12, 4), kBlue, 2.0);
  p.restore();
}

void Bin(QPainter& p) {
  p.setPen(Pen(kOutline));
  p.setBrush(QColor(200, 205, 215));
  p.drawPolygon(QPolygonF{QPointF(3, 4.5), QPointF(13, 4.5), QPointF(12, 15), QPointF(4, 15)});
  p.drawRect(QRectF(2, 2.5, 12, 2));
  p.drawLine(QPointF(6.5, 1), QPointF(9.5, 1));
  // Three vertical stripes on the body of the bin, at x = 6, 8 and 10.
  for (double x : {6.0, 8.0, 10.0}) p.drawLine(QPointF(x, 7), QPointF(x, 13));
}

void Plus(QPainter& p, QPointF c, const QColor& color = kGreen) {
  p.setPen(Pen(color.darker(130)));
  p.setBrush(color);
  // A filled disc of radius 3.6 with a white cross reaching 2 each way, drawn as a badge over the
  // corner of a base shape.
  p.drawEllipse(c, 3.6, 3.6);
  p.setPen(Pen(Qt::white, 1.4));
  p.drawLine(c + QPointF(-2, 0), c + QPointF(2, 0));
  p.drawLine(c + QPointF(0, -2), c + QPointF(0, 2));
}

void Cross(QPainter& p, QPointF c, double r = 3.2) {
  p.setPen(Pen(kRed, 2.2));
  p.drawLine(c + QPointF(-r, -r), c + QPointF(r, r));
  p.drawLine(c + QPointF(-r, r), c + QPointF(r, -r));
}

void Letter(QPainter& p, const QRectF& r, const QString& letter, const QColor& bg) {
  p.setPen(Pen(bg.darker(130)));
  p.setBrush(bg);
  p.drawRoundedRect(r, 1.2, 1.2);
  QFont f = p.font();
  f.setBold(true);
  // The letter is as tall as its box in pixels, truncated: an 8 high box gives an 8 pixel letter
  // on the grid. The text is then moved down half a unit.
  f.setPixelSize(int(r.height()));
  p.setFont(f);
  p.setPen(Qt::white);
  p.drawText(r.adjusted(0, 0.5, 0, 0.5), Qt::AlignCenter, letter);
}

void Pencil(QPainter& p, QPointF from, QPointF to) {
  // A wide dark stroke under a narrower yellow one leaves a brown outline around the pencil's
  // body.
  p.setPen(Pen(QColor(120, 70, 20), 3.2));
  p.drawLine(from, to);
  p.setPen(Pen(QColor(250, 200, 60), 2.0));
  p.drawLine(from, to);
  // d is the unit direction from the pencil's end to its point; the dark tip extends 1.5 past the
  // point.
  const QPointF d = (to - from) / std::hypot((to - from).x(), (to - from).y());
  p.setPen(Pen(kOutline, 1.4));
  p.drawLine(to, to + d * 1.5);
}

void Disk(QPainter& p, const QRectF& r) {
  p.setPen(Pen(QColor(20, 40, 110)));
  p.setBrush(kBlue);
  p.drawRoundedRect(r, 1, 1);
  p.setBrush(Qt::white);
  // A white shutter across the top 40% of the disk and a grey label across the bottom 35%.
  p.drawRect(QRectF(r.left() + r.width() * 0.2, r.top(), r.width() * 0.6, r.height() * 0.4));
  p.setBrush(QColor(200, 200, 210));
  p.drawRect(QRectF(r.left() + r.width() * 0.25, r.bottom() - r.height() * 0.35, r.width() * 0.5, r.height() * 0.35));
}

void Door(QPainter& p, const QRectF& r) {
  p.setPen(Pen(QColor(100, 60, 20)));
  p.setBrush(QColor(170, 110, 50));
  p.drawRect(r);
  p.setBrush(QColor(250, 220, 80));
  // The knob sits 1.8 in from the door's right edge, halfway down.
  p.drawEllipse(QPointF(r.right() - 1.8, r.center().y()), 0.8, 0.8);
}

void Round(QPainter& p, QPointF c, double r, const QColor& fill, const QString& text) {
  p.setPen(Pen(fill.darker(140)));
  p.setBrush(fill);
  p.drawEllipse(c, r, r);
  QFont f = p.font();
  f.setBold(true);
  // The font is 1.6 times the radius, truncated: a radius of 7 gives 11 pixels.
  f.setPixelSize(int(r * 1.6));
  p.setFont(f);
  p.setPen(Qt::white);
  p.drawText(QRectF(c.x() - r, c.y() - r, 2 * r, 2 * r), Qt::AlignCenter, text);
}

void TreeBoxes(QPainter& p, bool openTop, bool openChildren) {
  auto box = [&p](QPointF c, bool open) {
    p.setPen(Pen(kOutline));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(c.x() - 2.5, c.y() - 2.5, 5, 5));
    p.drawLine(c + QPointF(-1.5, 0), c + QPointF(1.5, 0));
    // Every box has the minus bar; a closed box also gets the vertical bar, which turns it into a
    // plus.
    if (!open) p.drawLine(c + QPointF(0, -1.5), c + QPointF(0, 1.5));
  };
  p.setPen(Pen(QColor(140, 140, 140)));
  // The grey connecting lines are drawn first, so the three boxes drawn after them cover the line
  // ends.
  p.drawLine(QPointF(4, 6), QPointF(4, 13));
  p.drawLine(QPointF(4, 9), QPointF(8, 9));
  p.drawLine(QPointF(4, 13), QPointF(8, 13));
  box(QPointF(4, 3.5), openTop);
  box(QPointF(10.5, 9), openChildren);
  box(QPointF(10.5, 13.5), openChildren);
}

void Gear(QPainter& p, QPointF c) {
  p.setPen(Pen(QColor(90, 90, 100), 2.4));
  for (int i = 0; i < 8; ++i) {
    // Eight teeth, one every 45°, run from radius 4 to radius 6.3; the body drawn next has radius
    // 4.6 and covers their inner ends.
    const double a = i * M_PI / 4;
    p.drawLine(c + QPointF(std::cos(a), std::sin(a)) * 4.0, c + QPointF(std::cos(a), std::sin(a)) * 6.3);
  }
  p.setPen(Pen(QColor(70, 70, 80)));
  p.setBrush(QColor(150, 150, 165));
  p.drawEllipse(c, 4.6, 4.6);
  p.setBrush(Qt::white);
  p.drawEllipse(c, 1.8, 1.8);
}

void Draw(QPainter& p, Picture picture) {
  // Rectangles shared by several cases, in grid units. Within each case, shapes drawn later cover
  // earlier ones, so badges such as Plus, Cross, Arrow and Pencil come after the base shape.
  const QRectF page(3, 1, 10, 14), smallPage(2, 1, 9, 12);
  const QRectF folder(1, 3, 13, 10), library(2, 1.5, 10, 12);
  switch (picture) {
    case Picture::NewFolder:
      Folder(p, folder);
      Plus(p, {12, 12});
      break;
    case Picture::InsertFolder:
      Folder(p, QRectF(4, 4, 11, 9));
      Arrow(p, {0.5, 8.5}, {6, 8.5}, kGreen, 1.6);
      break;
    case Picture::ImportDoc:
      Page(p, page);
      TextLines(p, page, 4);
      Plus(p, {12, 12});
      break;
    case Picture::InsertDoc:
      Page(p, QRectF(5, 1, 10, 14));
      TextLines(p, QRectF(5, 1, 10, 14), 4);
      Arrow(p, {0.5, 9}, {6.5, 9}, kGreen, 1.6);
      break;
    case Picture::ExportDoc:
      Page(p, smallPage);
      TextLines(p, smallPage, 4);
      Arrow(p, {8, 11}, {15, 11}, kBlue, 1.8);
      break;
    case Picture::BlankWord:
      Page(p, smallPage);
      // The letter badge covers the lower right of the page, from (7, 7) to (15, 15).
      Letter(p, QRectF(7, 7, 8, 8), "W", kBlue);
      break;
    case Picture::BlankExcel:
      Page(p, smallPage);
      Letter(p, QRectF(7, 7, 8, 8), "X", kGreen);
      break;
    case Picture::Rename:
      p.setPen(Pen(kOutline));
      p.setBrush(Qt::white);
      p.drawRect(QRectF(1, 5, 14, 6));
      p.setPen(Pen(kBlue, 1.4));
      p.drawLine(QPointF(3, 8), QPointF(8, 8));
      Pencil(p, {14, 1}, {8, 9});
      break;
    case Picture::EditDoc:
      Page(p, smallPage);
      TextLines(p, smallPage, 4);
      Pencil(p, {15, 5}, {8, 13});
      break;
    case Picture::Copy:
      Page(p, QRectF(1, 1, 9, 11));
      Page(p, QRectF(6, 4, 9, 11));
      TextLines(p, QRectF(6, 4, 9, 11), 3);
      break;
    case Picture::Paste:
      p.setPen(Pen(QColor(110, 70, 30)));
      p.setBrush(QColor(190, 140, 80));
      p.drawRoundedRect(QRectF(1.5, 2, 10, 13), 1, 1);
      p.setBrush(QColor(200, 200, 200));
      p.drawRect(QRectF(4, 1, 5, 2.5));
      Page(p, QRectF(7, 6, 8, 9));
      break;
    case Picture::Delete:
      Cross(p, {8, 8}, 5.5);
      break;
    case Picture::MoveUp:
      Arrow(p, {8, 15}, {8, 2}, kBlue, 2.6);
      break;
    case Picture::Undo:
      TurnArrow(p, true);
      break;
    case Picture::Redo:
      TurnArrow(p, false);
      break;
    case Picture::RecycleBin:
      Bin(p);
      break;
    case Picture::MoveDown:
      Arrow(p, {8, 1}, {8, 14}, kBlue, 2.6);
      break;
    case Picture::ExpandAll:
      TreeBoxes(p, true, true);
      break;
    case Picture::ExpandOneLevel:
      TreeBoxes(p, true, false);
      break;
    case Picture::CollapseAll:
      TreeBoxes(p, false, false);
      break;
    case Picture::Save:
      Disk(p, QRectF(1.5, 1.5, 13, 13));
      break;
    case Picture::SaveExit:
      Disk(p, QRectF(0.5, 0.5, 10, 10));
      Arrow(p, {8, 13}, {15.5, 13}, kGreen, 1.8);
      break;
    case Picture::ExitNoSave:
      Door(p, QRectF(2, 1, 8, 14));
      Cross(p, {12, 11.5}, 2.8);
      break;
    case Picture::Exit:
      Door(p, QRectF(1.5, 1, 7.5, 14));
      Arrow(p, {8, 8}, {15.5, 8}, kRed, 2);
      break;
    case Picture::Settings:
      Gear(p, {8, 8});
      break;
    case Picture::Key:
      p.setPen(Pen(QColor(150, 110, 0), 2.2));
      p.setBrush(Qt::NoBrush);
      p.drawEllipse(QPointF(5, 5), 3.3, 3.3);
      p.drawLine(QPointF(7.5, 7.5), QPointF(14, 14));
      p.drawLine(QPointF(11.5, 11.5), QPointF(13.5, 9.5));
      p.drawLine(QPointF(13, 13), QPointF(15, 11));
      break;
    case Picture::NewLibrary:
      Cylinder(p, library);
      Plus(p, {12, 12});
      break;
    case Picture::Ledger:
      p.setPen(Pen(kOutline));
      p.setBrush(Qt::white);
      p.drawRect(QRectF(1, 2, 14, 12));
      p.setBrush(kLibrary);
      p.drawRect(QRectF(1, 2, 14, 3));
      p.setPen(Pen(QColor(150, 150, 150)));
      for (double y : {8.0, 11.0}) p.drawLine(QPointF(2, y), QPointF(14, y));
      p.drawLine(QPointF(5, 5), QPointF(5, 14));
      break;
    case Picture::OpenLibrary:
      Cylinder(p, library);
      Arrow(p, {6, 8}, {15, 8}, kGreen, 1.8);
      break;
    case Picture::OpenSecondary:
      Cylinder(p, QRectF(1, 1, 8, 10), QColor(120, 120, 190));
      Cylinder(p, QRectF(6, 5, 8, 10));
      break;
    case Picture::DeleteLibrary:
      Cylinder(p, library);
      Cross(p, {12, 12});
      break;
    case Picture::ImportLibrary:
      Cylinder(p, QRectF(5, 1.5, 10, 12));
      Arrow(p, {0.5, 9}, {7, 9}, kGreen, 1.8);
      break;
    case Picture::ExportLibrary:
      Cylinder(p, library);
      Arrow(p, {8, 11}, {15.5, 11}, kBlue, 1.8);
      break;
    case Picture::RenameLibrary:
      Cylinder(p, library);
      Pencil(p, {15, 6}, {9, 14});
      break;
    case Picture::LeaveLedger:
      Door(p, QRectF(6, 1, 8, 14));
      Arrow(p, {8, 8}, {0.5, 8}, kBlue, 2);
      break;
    case Picture::Help:
      Round(p, {8, 8}, 7, kBlue, "?");
      break;
    case Picture::About:
      Round(p, {8, 8}, 7, QColor(30, 140, 180), "i");
      break;
    case Picture::Web:
      p.setPen(Pen(QColor(20, 80, 160)));
      p.setBrush(QColor(120, 180, 240));
      p.drawEllipse(QPointF(8, 8), 7, 7);
      p.setBrush(Qt::NoBrush);
      p.drawEllipse(QPointF(8, 8), 3, 7);
      p.drawLine(QPointF(1, 8), QPointF(15, 8));
      p.drawLine(QPointF(2, 4.5), QPointF(14, 4.5));
      p.drawLine(QPointF(2, 11.5), QPointF(14, 11.5));
      break;
    case Picture::Mail:
      p.setPen(Pen(kOutline));
      p.setBrush(QColor(255, 250, 220));
      p.drawRect(QRectF(1, 3.5, 14, 9.5));
      p.drawLine(QPointF(1, 3.5), QPointF(8, 9));
      p.drawLine(QPointF(15, 3.5), QPointF(8, 9));
      break;
    case Picture::Update:
      // An empty label leaves a plain green disc, which the white arrow is then drawn over.
      Round(p, {8, 8}, 7, kGreen, "");
      Arrow(p, {8, 13}, {8, 3.5}, Qt::white, 2.2);
      break;
  }
}

QPixmap Render(Picture picture, int size) {
  QPixmap pixmap(size, size);
  // A transparent fill lets the background show wherever the picture does not paint.
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::TextAntialiasing);
  // The scale maps the 16 unit grid onto the pixmap, for example a factor of 1.5 for a 24 pixel
  // icon, so pen widths and font sizes scale with it.
  p.scale(size / 16.0, size / 16.0);
  Draw(p, picture);
  return pixmap;
}

QIcon FromTable(const std::map<int, Picture>& table, int index) {
  auto it = table.find(index);
  // An index missing from the table gives a null icon rather than a default picture.
  return it == table.end() ? QIcon() : PictureIcon(it->second);
}

}  // namespace

QIcon PictureIcon(Picture picture) {
  QIcon icon;
  // Renders the picture at 16, 24, 32 and 48 pixels, so Qt can pick a drawn size instead of
  // scaling a single pixmap.
  for (int size : {16, 24, 32, 48}) icon.addPixmap(Render(picture, size));
  return icon;
}

QIcon MenuImage(int index) {
  // Built on the first call and kept afterwards; indexes missing from the table give a null icon.
  static const std::map<int, Picture> imgListMenu = {
      {2, Picture::NewFolder},      {3, Picture::InsertFolder},
      {4, Picture::ImportDoc},      {6, Picture::ExportDoc},
      {9, Picture::Rename},         {10, Picture::Copy},
      {12, Picture::Paste},         {13, Picture::EditDoc},
      {14, Picture::Delete},        {15, Picture::Settings},
      {16, Picture::ExitNoSave},    {17, Picture::SaveExit},
      {18, Picture::ExpandAll},     {19, Picture::ExpandOneLevel},
      {20, Picture::CollapseAll},   {21, Picture::Save},
      {22, Picture::Mail},          {23, Picture::Web},
      {25, Picture::About},         {26, Picture::Help},
      {28, Picture::OpenSecondary}, {29, Picture::MoveUp},
      {30, Picture::MoveDown},      {31, Picture::NewLibrary},
      {32, Picture::Ledger},        {33, Picture::Key},
      {34, Picture::Undo},          {35, Picture::Redo},
      {36, Picture::RecycleBin},
  };
  return FromTable(imgListMenu, index);
}

QIcon ToolImage(int index) {
  // The tool bar's own numbering, separate from the menu table; the same picture can sit at
  // different indexes in the two tables.
  static const std::map<int, Picture> imgListTb = {
      {0, Picture::NewFolder}, {1, Picture::InsertFolder}, {2, Picture::ImportDoc},   {5, Picture::Rename},
      {6, Picture::Delete},    {8, Picture::Exit},         {10, Picture::EditDoc},    {11, Picture::InsertDoc},
      {12, Picture::Save},     {14, Picture::BlankWord},   {15, Picture::BlankExcel}, {16, Picture::OpenSecondary},
      {17, Picture::MoveUp},   {18, Picture::MoveDown},    {19, Picture::NewLibrary}, {20, Picture::Ledger},
      {21, Picture::About},    {22, Picture::Update},      {23, Picture::RecycleBin},
  };
  return FromTable(imgListTb, index);
}
