/*
 * Implements the download window as a TTransferRunner. Run starts the transfer on a worker thread
 * and runs a local event loop until the worker asks it to quit, while a timer reads the download's
 * atomic counters to move the bar. The button, Esc and the close box only set the download's
 * cancel flag, so the window stays until the transfer ends. downFile_ is set only while Run is
 * active.
 */
#include "update/downloadwindow.h"

#include <QApplication>
#include <QEventLoop>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>
#include <atomic>
#include <thread>

namespace {

// How often the bar follows the bytes received.
constexpr int kProgressIntervalMs = 100;

}  // namespace

TFrmDownload::TFrmDownload(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      Label1(new QLabel(this)),
      Gauge1(new QProgressBar(this)),
      btnCancel(new QPushButton(QString::fromUtf8("取消"), this)) {
  setObjectName("FrmDownload");
  setWindowTitle(QString::fromUtf8("在线升级"));
  setWindowModality(Qt::ApplicationModal);
  Label1->setObjectName("Label1");
  Gauge1->setObjectName("Gauge1");
  Gauge1->setAccessibleName(QString::fromUtf8("下载进度"));
  btnCancel->setObjectName("btnCancel");
  btnCancel->setAccessibleName(btnCancel->text());
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(Label1);
  layout->addWidget(Gauge1);
  layout->addWidget(btnCancel, 0, Qt::AlignHCenter);
  setFixedWidth(360);
  connect(btnCancel, &QPushButton::clicked, this, &TFrmDownload::btnCancelClick);
}

void TFrmDownload::Run(TDownFile& downFile, const std::string& source, const std::function<void()>& transfer) {
  downFile_ = &downFile;
  const QString name = QUrl(QString::fromStdString(source)).fileName();
  Label1->setText(QString::fromUtf8("正在从升级服务器下载 %1……").arg(name));
  Gauge1->setRange(0, 0);  // busy until the size is known
  btnCancel->setEnabled(true);

  QEventLoop loop;
  std::atomic<bool> done = false;
  std::thread worker([&] {
    transfer();
    done = true;
    // Queued, so quit is handled on the interface thread once loop.exec is running, even when the
    // worker finishes before exec starts.
    QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
  });
  QTimer progress;
  connect(&progress, &QTimer::timeout, this, &TFrmDownload::ShowProgress);
  progress.start(kProgressIntervalMs);
  QApplication::setOverrideCursor(Qt::BusyCursor);
  show();
  loop.exec();
  // Only the end of the program quits the loop early: the transfer is cancelled then,
  // which ends it within moments.
  if (!done) downFile.Cancel();
  // The worker uses loop and done from this frame, so it must be joined before Run returns.
  worker.join();
  QApplication::restoreOverrideCursor();
  hide();
  downFile_ = nullptr;
}

void TFrmDownload::btnCancelClick() {
  // Null outside Run, for example when Esc arrives after the download has ended.
  if (!downFile_) return;
  downFile_->Cancel();
  btnCancel->setEnabled(false);
  Label1->setText(QString::fromUtf8("正在取消……"));
}

void TFrmDownload::reject() { btnCancelClick(); }

void TFrmDownload::ShowProgress() {
  const uint64_t expected = downFile_->Expected();
  // While the size is unknown, the bar stays in the busy state that Run set.
  if (expected == 0) return;
  // In thousandths, so that any size fits the bar's int range.
  Gauge1->setRange(0, 1000);
  // For example, 50 bytes of 200 shows 250; min keeps a late overshoot from going past 1000.
  Gauge1->setValue(static_cast<int>(std::min<uint64_t>(downFile_->Received(), expected) * 1000 / expected));
}
