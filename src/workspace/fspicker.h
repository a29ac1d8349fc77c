// The secondary-library picker TFsGcFrm ("附属信息库台帐"): lists the catalogue like
// the ledger and loads the chosen library as the workspace's secondary library
// (TTxtFrm::FsLib), shown in its tree TvMB. It never writes anything.
#pragma once

#include <QDialog>

class CatalogueGrid;
class QPushButton;
class TTxtFrm;

class TFsGcFrm : public QDialog {
  Q_OBJECT
 public:
  // txtFrm: the workspace window whose secondary library the picker loads.
  explicit TFsGcFrm(TTxtFrm* txtFrm, QWidget* parent = nullptr);

  CatalogueGrid* FsFileList;
  QPushButton* openBit;   // "打开信息库", the default button
  QPushButton* closeBit;  // "关闭台帐"

  void FormShow();
  void FsFileListDblClickCell();
  void openBitClick();
  void closeBitClick();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  TTxtFrm* txtFrm_;
};
