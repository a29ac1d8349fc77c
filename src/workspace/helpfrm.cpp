/*
 * A fixed-size help dialog whose only content is a read-only plain-text memo; the opener writes
 * the text into Mem.
 */
#include "workspace/helpfrm.h"

#include <QPlainTextEdit>
#include <QVBoxLayout>

#include "shell/readablecolor.h"

THelpFrm::THelpFrm(QWidget* parent) : QDialog(parent) {
  setObjectName("HelpFrm");
  setWindowTitle("即时帮助信息！ ：）");
  setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
  setFixedSize(387, 268);
  auto* layout = new QVBoxLayout(this);
  // Zero margins let Mem fill the whole fixed size edge to edge.
  layout->setContentsMargins(0, 0, 0, 0);
  Mem = new QPlainTextEdit(this);
  Mem->setObjectName("Mem");
  Mem->setReadOnly(true);
  Mem->setAccessibleName("即时帮助信息");
  QPalette pal = Mem->palette();
  // Blue text on the palette's own background, readable on a dark one too.
  pal.setColor(QPalette::Text, ReadableOn(Qt::blue, pal.color(QPalette::Base)));
  Mem->setPalette(pal);
  layout->addWidget(Mem);
}

#include "moc_helpfrm.cpp"
