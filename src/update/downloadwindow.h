// The progress window of the update downloads, and their runner: each transfer runs
// on a worker thread while this window shows the file, how far it got, and 取消.
// Meanwhile the interface thread keeps its event loop going (windows paint, timers
// fire) and the window is modal to the whole program, so that no other command
// starts until the download has ended.
#pragma once

#include <QDialog>

#include "update/downfile.h"

class QLabel;
class QProgressBar;
class QPushButton;

class TFrmDownload : public QDialog, public TTransferRunner {
  Q_OBJECT
 public:
  explicit TFrmDownload(QWidget* parent);

  QLabel* Label1;
  QProgressBar* Gauge1;
  QPushButton* btnCancel;

  // Shows the window, runs transfer on a worker thread until it ends, then hides it.
  void Run(TDownFile& downFile, const std::string& source, const std::function<void()>& transfer) override;

  void btnCancelClick();

 protected:
  // Esc and the close box cancel the download as 取消 does; the window goes when the
  // download has ended.
  void reject() override;

 private:
  void ShowProgress();

  TDownFile* downFile_ = nullptr;  // the running download
};
