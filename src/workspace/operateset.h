// The library settings dialog TOperateSetFrm and its entry point.
#pragma once

#include <QDialog>
#include <string>

class QCheckBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QSpinBox;

// True when the dialog ended with OK and AutoSaveTime, NewDocFormat, VersionCapMB and
// OcrScans (left as it is while Tesseract is not installed) were written to the file. Shows nothing and answers false
// when the settings file does not exist.
bool EditOperateSet(const std::string& path, const std::string& section);

// "信息库设置": the backup interval in minutes, 0 to 999, the format of new blank
// documents, the most a library's version history may take (0: as much as its
// documents), and whether the search reads pictures and scans by OCR (only offered
// while Tesseract is installed).
class TOperateSetFrm : public QDialog {
  Q_OBJECT

 public:
  explicit TOperateSetFrm(QWidget* parent = nullptr);

  // The interval as the dialog ends with it: a text that is not a whole number is 0.
  int SaveTime() const;

  QGroupBox* gbBak;
  QLabel* Label1;
  QSpinBox* edtSaveTime;
  QLabel* Label2;
  QLabel* Label3;
  QGroupBox* gbDocFormat;
  QRadioButton* rbOffice97;
  QRadioButton* rbOpenXml;
  QGroupBox* gbVersions;
  QLabel* lblVersionCap;
  QSpinBox* edtVersionCap;  // MiB
  QGroupBox* gbSearch;
  QCheckBox* cbOcrScans;
  QPushButton* bbtnOk;
  QPushButton* bbtn_Exit;

  void bbtn_ExitClick();
};
