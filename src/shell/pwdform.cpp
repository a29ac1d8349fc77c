/*
 * Builds the password dialog: a label and a star-echo edit on one row, with the two buttons
 * right-aligned below them. Each button ends the dialog with its own modal code, which the caller
 * compares against kModalOk.
 */
#include "shell/pwdform.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/prompts.h"
#include "shell/starecho.h"

TFrmPwd::TFrmPwd(QWidget* parent) : QDialog(parent) {
  setObjectName("FrmPwd");
  setWindowTitle("密码验证");
  LabeledEdit1Label = new QLabel("请输入密码：", this);
  LabeledEdit1 = new QLineEdit(this);
  LabeledEdit1->setObjectName("LabeledEdit1");
  LabeledEdit1->setAccessibleName("请输入密码：");
  LabeledEdit1Label->setBuddy(LabeledEdit1);
  ShowTypedAsStars(*LabeledEdit1);
  btnOk = new QPushButton("确定", this);
  btnOk->setObjectName("btnOk");
  // As the default button, OK is what Enter presses while the edit has focus.
  btnOk->setDefault(true);
  btnCancel = new QPushButton("取消", this);
  btnCancel->setObjectName("btnCancel");
  connect(btnOk, &QPushButton::clicked, this, [this] { done(kModalOk); });
  connect(btnCancel, &QPushButton::clicked, this, [this] { done(kModalCancel); });

  auto* row = new QHBoxLayout;
  row->addWidget(LabeledEdit1Label);
  row->addWidget(LabeledEdit1);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(btnOk);
  buttons->addWidget(btnCancel);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(row);
  layout->addLayout(buttons);
  // The height comes from the layout; the width is at least 300 pixels, and the user cannot resize
  // either.
  setFixedSize(sizeHint().expandedTo(QSize(300, 0)));
}
