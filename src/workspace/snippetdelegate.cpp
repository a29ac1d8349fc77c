/*
 * Draws the snippet column of the search results with the hit in bold, cut to the cell's width.
 * paint reads where the hit lies from the two hit roles and splits the cell's text into a
 * SnippetText. FitSnippet then chooses what of it fits the text area, and paint draws the three
 * pieces one after another. SnippetHtml builds the same split as escaped rich text.
 */
#include "workspace/snippetdelegate.h"

#include <QApplication>
#include <QFontMetrics>
#include <QPainter>

QString SnippetHtml(const SnippetText& snippet) {
  return snippet.before.toHtmlEscaped() + "<b>" + snippet.hit.toHtmlEscaped() + "</b>" + snippet.after.toHtmlEscaped();
}

// Example: width 100, before 60, hit 30, after 40. The whole 130 does not fit, but before and hit
// make 90, so the text after is elided to the 10 pixels left.
SnippetText FitSnippet(const SnippetText& snippet, const QFontMetrics& plain, const QFontMetrics& bold, int width) {
  const int before = plain.horizontalAdvance(snippet.before);
  const int hit = bold.horizontalAdvance(snippet.hit);
  if (before + hit + plain.horizontalAdvance(snippet.after) <= width) return snippet;
  if (before + hit <= width)
    return {snippet.before, snippet.hit, plain.elidedText(snippet.after, Qt::ElideRight, width - before - hit)};
  // A hit as wide as the column or wider drops both sides and is elided itself.
  if (hit >= width) return {{}, bold.elidedText(snippet.hit, Qt::ElideRight, width), {}};
  const int room = width - hit;
  // The text before gets at most half of the room beside the hit. The text after gets whatever
  // that piece did not use: with room 60 and a shown before of 28 pixels, the text after gets 32.
  const QString shownBefore = plain.elidedText(snippet.before, Qt::ElideLeft, room / 2);
  return {shownBefore, snippet.hit,
          plain.elidedText(snippet.after, Qt::ElideRight, room - plain.horizontalAdvance(shownBefore))};
}

void SnippetDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
  const int start = index.data(kHitStartRole).toInt();
  const int length = index.data(kHitLengthRole).toInt();
  // Rows without a hit, such as name hits, are painted the default way.
  if (length == 0) {
    QStyledItemDelegate::paint(painter, option, index);
    return;
  }
  QStyleOptionViewItem item = option;
  initStyleOption(&item, index);
  const SnippetText whole{item.text.left(start), item.text.mid(start, length), item.text.mid(start + length)};
  // The row's background, selection and focus as usual; the text drawn here.
  item.text.clear();
  const QWidget* widget = item.widget;
  QStyle* style = widget ? widget->style() : QApplication::style();
  style->drawControl(QStyle::CE_ItemViewItem, &item, painter, widget);
  const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
  QRect area = style->subElementRect(QStyle::SE_ItemViewItemText, &item, widget).adjusted(margin, 0, -margin, 0);
  QFont bold = item.font;
  bold.setBold(true);
  const SnippetText shown = FitSnippet(whole, QFontMetrics(item.font), QFontMetrics(bold), area.width());

  // Saving and restoring the painter keeps the pen and fonts set below from reaching the rest of
  // the view's painting.
  painter->save();
  const QPalette::ColorGroup group = item.state & QStyle::State_Enabled ? QPalette::Normal : QPalette::Disabled;
  painter->setPen(
      item.palette.color(group, item.state & QStyle::State_Selected ? QPalette::HighlightedText : QPalette::Text));
  const auto draw = [&](const QString& piece, const QFont& font) {
    painter->setFont(font);
    painter->drawText(area, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, piece);
    // Each piece moves the left edge by its own width in its own font, so the bold hit starts just
    // where the plain text before it ends.
    area.setLeft(area.left() + QFontMetrics(font).horizontalAdvance(piece));
  };
  draw(shown.before, item.font);
  draw(shown.hit, bold);
  draw(shown.after, item.font);
  painter->restore();
}
