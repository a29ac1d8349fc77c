// The updater's window TF_Update: "开始升级" installs the signed release named by
// "Update.txt", "运行软件" starts Varnel and ends the updater.
#pragma once

#include <QWidget>
#include <string>

class QProgressBar;
class QPushButton;
class TFrmDownload;

class TF_Update : public QWidget {
  Q_OBJECT

 public:
  // appDir: the folder the updater works in, with a trailing "/".
  explicit TF_Update(const std::string& appDir, QWidget* parent = nullptr);

  QProgressBar* ProBar;
  QPushButton* bbtnUpdate;
  QPushButton* bbtnRunSoft;
  TFrmDownload* DownloadWindow;  // shows each download of the update, with 取消
  std::string AppDir;

  void bbtnUpdateClick();
  void bbtnRunSoftClick();

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void FormCreate();
  void ReadUpdateList();
  void FormClose();
};
