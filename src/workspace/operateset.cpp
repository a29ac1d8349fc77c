/*
 * Builds the fixed-size library settings dialog and moves its values between one section of an INI
 * file and the controls. The constructor lays out four groups (backup interval, new document
 * format, version history cap, OCR search) above OK and Cancel. EditOperateSet loads the file,
 * fills the controls with clamped values, runs the dialog modally and writes the keys back only on
 * OK. When no OCR engine is installed the OCR box is disabled and its key is left untouched.
 */
#include "workspace/operateset.h"

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <algorithm>

#include "library/backup.h"
#include "library/ocr.h"
#include "platform/fsops.h"
#include "platform/inifile.h"
#include "shell/modal.h"

TOperateSetFrm::TOperateSetFrm(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint) {
  setObjectName("TOperateSetFrm");
  setWindowTitle("信息库设置");
  setFixedSize(316, 400);

  gbBak = new QGroupBox("信息库自动备份设置", this);
  gbBak->setObjectName("gbBak");
  Label1 = new QLabel("自动备份时间间隔：", gbBak);
  Label1->setObjectName("Label1");
  edtSaveTime = new QSpinBox(gbBak);
  edtSaveTime->setObjectName("edtSaveTime");
  edtSaveTime->setAccessibleName("自动备份时间间隔：");
  // Minutes from 0 to 999, 0 turning automatic backup off as Label3 says; EditOperateSet clamps
  // stored values into this range.
  edtSaveTime->setRange(0, 999);
  edtSaveTime->setValue(0);
  Label1->setBuddy(edtSaveTime);
  Label2 = new QLabel("分钟", gbBak);
  Label2->setObjectName("Label2");
  Label3 = new QLabel("注：设定为 0 分钟时，关闭自动保存功能！", gbBak);
  Label3->setObjectName("Label3");
  QPalette red = Label3->palette();
  red.setColor(QPalette::WindowText, Qt::red);
  Label3->setPalette(red);

  gbDocFormat = new QGroupBox("新建文档格式", this);
  gbDocFormat->setObjectName("gbDocFormat");
  rbOffice97 = new QRadioButton("Office 97-2003（.doc、.xls）", gbDocFormat);
  rbOffice97->setObjectName("rbOffice97");
  // Office 97-2003 is the default; EditOperateSet switches to Open XML only when the stored value
  // is exactly 1.
  rbOffice97->setChecked(true);
  rbOpenXml = new QRadioButton("Office Open XML（.docx、.xlsx）", gbDocFormat);
  rbOpenXml->setObjectName("rbOpenXml");

  gbVersions = new QGroupBox("历史版本", this);
  gbVersions->setObjectName("gbVersions");
  lblVersionCap = new QLabel("历史版本最多占用：", gbVersions);
  lblVersionCap->setObjectName("lblVersionCap");
  edtVersionCap = new QSpinBox(gbVersions);
  edtVersionCap->setObjectName("edtVersionCap");
  edtVersionCap->setAccessibleName("历史版本最多占用：");
  edtVersionCap->setRange(0, 10'000'000);
  edtVersionCap->setSuffix(" MB");
  // The special text is shown instead of the minimum, 0, which lets the history take as much as
  // the documents do.
  edtVersionCap->setSpecialValueText("与文档一样多");
  lblVersionCap->setBuddy(edtVersionCap);

  gbSearch = new QGroupBox("搜索", this);
  gbSearch->setObjectName("gbSearch");
  cbOcrScans = new QCheckBox("识别图片和扫描件中的文字", gbSearch);
  cbOcrScans->setObjectName("cbOcrScans");
  if (!OcrInstalled()) {
    cbOcrScans->setEnabled(false);
    cbOcrScans->setToolTip("需要安装 tesseract-ocr");
  }

  bbtnOk = new QPushButton("确定", this);
  bbtnOk->setObjectName("bbtnOk");
  bbtnOk->setAccessibleName("确定");
  bbtnOk->setDefault(true);
  bbtn_Exit = new QPushButton("取消", this);
  bbtn_Exit->setObjectName("bbtn_Exit");
  bbtn_Exit->setAccessibleName("取消");
  // Cancel takes no default role, so Enter means OK.
  bbtn_Exit->setAutoDefault(false);

  auto* row = new QHBoxLayout;
  row->addWidget(Label1);
  row->addWidget(edtSaveTime, 1);
  row->addWidget(Label2);
  auto* group = new QVBoxLayout(gbBak);
  group->addLayout(row);
  group->addWidget(Label3);
  auto* formats = new QVBoxLayout(gbDocFormat);
  formats->addWidget(rbOffice97);
  formats->addWidget(rbOpenXml);
  auto* versions = new QHBoxLayout(gbVersions);
  versions->addWidget(lblVersionCap);
  versions->addWidget(edtVersionCap, 1);
  auto* search = new QVBoxLayout(gbSearch);
  search->addWidget(cbOcrScans);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(bbtnOk);
  buttons->addWidget(bbtn_Exit);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(gbBak);
  layout->addWidget(gbDocFormat);
  layout->addWidget(gbVersions);
  layout->addWidget(gbSearch);
  layout->addLayout(buttons);

  // OK ends with kModalOk, which EditOperateSet checks before writing anything.
  connect(bbtnOk, &QPushButton::clicked, this, [this] { done(kModalOk); });
  connect(bbtn_Exit, &QPushButton::clicked, this, &TOperateSetFrm::bbtn_ExitClick);
}

int TOperateSetFrm::SaveTime() const {
  bool ok = false;
  // Reads the typed text rather than value(): cleanText drops the box's affixes, a text that is
  // not a number gives 0, and a number is clamped into range, so 1500 becomes 999.
  const int value = edtSaveTime->cleanText().toInt(&ok);
  return ok ? std::clamp(value, edtSaveTime->minimum(), edtSaveTime->maximum()) : 0;
}

void TOperateSetFrm::bbtn_ExitClick() { done(kModalCancel); }

bool EditOperateSet(const std::string& path, const std::string& section) {
  // A missing file or one that fails to load ends before any dialog is shown.
  if (!FileExists(path)) return false;
  IniFile ini;
  if (!ini.Load(path)) return false;
  // Centred on the window the command came from (the main window).
  TOperateSetFrm frm(QApplication::activeWindow());
  // Stored values are clamped as 64-bit numbers before narrowing to int, so -5 shows as 0 and 5000
  // as 999.
  frm.edtSaveTime->setValue(static_cast<int>(std::clamp<long long>(ini.GetInt(section, "AutoSaveTime", 0), 0, 999)));
  (ini.GetInt(section, kNewDocFormatKey, 0) == 1 ? frm.rbOpenXml : frm.rbOffice97)->setChecked(true);
  frm.edtVersionCap->setValue(
      static_cast<int>(std::clamp<long long>(ini.GetInt(section, kVersionCapKey, 0), 0, frm.edtVersionCap->maximum())));
  // OCR counts as on when the key is absent, but only where the box is enabled.
  frm.cbOcrScans->setChecked(frm.cbOcrScans->isEnabled() && ini.GetInt(section, kOcrScansKey, 1) == 1);
  if (ExecDialog(frm, "TOperateSetFrm") != kModalOk) return false;
  // Taken through SaveTime, so the saved interval is what the text holds when the dialog closes.
  ini.SetInt(section, "AutoSaveTime", frm.SaveTime());
  ini.SetInt(section, kNewDocFormatKey, frm.rbOpenXml->isChecked() ? 1 : 0);
  ini.SetInt(section, kVersionCapKey, frm.edtVersionCap->value());
  // With OCR unavailable the stored choice is left as it was.
  if (frm.cbOcrScans->isEnabled()) ini.SetInt(section, kOcrScansKey, frm.cbOcrScans->isChecked() ? 1 : 0);
  // The answer is the save's own: OK followed by a failed write returns false.
  return ini.Save(path);
}
