// The text around a content hit in the search results: the hit in bold, cut to the
// column's width so that the hit stays in sight.
#pragma once

#include <QString>
#include <QStyledItemDelegate>

class QFontMetrics;

// A snippet as the row shows it: the hit between the text before and after it.
struct SnippetText {
  QString before, hit, after;
};

// The roles of the snippet's cell that tell where the hit stands in its text
// (UTF-16 units); a length of 0: no hit to show.
inline constexpr int kHitStartRole = Qt::UserRole;
inline constexpr int kHitLengthRole = Qt::UserRole + 1;

// Rich text: the hit in bold, every piece HTML-escaped.
QString SnippetHtml(const SnippetText& snippet);

// What of the snippet fits in width: all of it; else the text after the hit cut short;
// else the text before it cut from its start, the rest shared with the text after.
SnippetText FitSnippet(const SnippetText& snippet, const QFontMetrics& plain, const QFontMetrics& bold, int width);

class SnippetDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};
