// The history of one document in its window TVersionsFrm ("历史版本..."): the list
// and buttons of versionspanel.h, and 关闭.
#pragma once

#include <QDialog>

class Library;
class QPushButton;
class QTreeWidget;
class TCodeOb;
class TVersionsPanel;

class TVersionsFrm : public QDialog {
  Q_OBJECT
 public:
  // document is the one whose history the library keeps under its id
  // (VersionedDocument).
  TVersionsFrm(Library& lib, const TCodeOb& document, QWidget* parent = nullptr);

  TVersionsPanel* Panel;
  // The panel's list and buttons.
  QTreeWidget* Versions;
  QPushButton* btnOpen;
  QPushButton* btnRestore;
  QPushButton* btnSaveAs;
  QPushButton* btnLabel;
  QPushButton* btnDelete;
  QPushButton* btnClose;  // "关闭"
};
