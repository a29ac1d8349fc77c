/*
 * Builds the about box and its helpers. The constructor creates each label and button as a named
 * child and lays them out in a fixed-size box. FormCreate then fills the texts from constants, the
 * help commands and the RegisteredInfo passed in. The home page and mail labels work as links
 * through eventFilter, which turns a left click, or Enter, Return or Space, into Label10Click or
 * Label12Click. The second button looks up a program with SystemInfoProgram and opens it through
 * the platform prompts.
 */
#include "mainwindow/aboutform.h"

#include <QApplication>
#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>

#include <unistd.h>

#include <cstdlib>
#include <sstream>

#include "mainwindow/helpcommands.h"
#include "platform/fsops.h"
#include "platform/prompts.h"
#include "platform/useridentity.h"
#include "shell/modal.h"
#include "shell/readablecolor.h"

namespace {

// Shown as they stand in lblVer and lblBulid; kUnknown replaces an empty user or company.
const char* const kVersion = "V4.2";
const char* const kBuildLabel = "Bulid 2005.04";
const char* const kUnknown = "（未知）";
const char* const kCreditLine = "信息库文档管理：分门别类地保管 Word 与 Excel 文档";
const char* const kSiteLabel = "Pellico 网站：";
const char* const kContact = "Pellico 开发组";
const char* const kPhone = "请见主页";
const char* const kQQ = "请见主页";

// The system information programs of the common desktops, closest to a full
// hardware and system report first.
const char* const kSystemInfoPrograms[] = {
    "kinfocenter",          "hardinfo2",         "hardinfo", "gnome-system-monitor", "mate-system-monitor",
    "plasma-systemmonitor", "xfce4-taskmanager", "lxtask",
};

QString Q(const std::string& s) { return QString::fromStdString(s); }

// The parent owns the new label. Its accessible name starts as the first text, and FormCreate sets
// it again once the empty labels are filled.
QLabel* NamedLabel(QWidget* parent, const char* name, const QString& text) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(name);
  label->setAccessibleName(text);
  return label;
}

// A label that reads as a link: blue, underlined, a hand over it, and reachable
// with Tab so that Enter or Space opens it as a click does.
void MakeLink(QLabel* label) {
  QPalette pal = label->palette();
  // The link colour is blue passed through ReadableOn against the label's window colour.
  pal.setColor(QPalette::WindowText, ReadableOn(Qt::blue, pal.color(QPalette::Window)));
  label->setPalette(pal);
  QFont font = label->font();
  font.setUnderline(true);
  label->setFont(font);
  label->setCursor(Qt::PointingHandCursor);
  // StrongFocus puts the label in the Tab order; the keys and clicks that open it are caught by
  // eventFilter, not by QLabel.
  label->setFocusPolicy(Qt::StrongFocus);
}

// The program's message, then what the user can do about it.
void ShellFailure(const char* text, const char* hint) {
  ShowMessage(std::string(text) + "\n" + hint, "错误", MsgIcon::Warning);
}

}  // namespace

RegisteredInfo RegisteredInfoOfThisMachine() { return {RegisteredUserName(), RegisteredCompany()}; }

std::string SystemInfoProgram() {
  // With no PATH the result is empty, as if nothing were installed.
  const char* path = std::getenv("PATH");
  if (!path) return {};
  // Programs are searched in the outer loop and directories in the inner one, so a program earlier
  // in the list wins even when a later one sits in an earlier directory.
  for (const char* program : kSystemInfoPrograms) {
    std::istringstream dirs(path);
    for (std::string dir; std::getline(dirs, dir, ':');) {
      // An empty PATH entry is skipped rather than taken as the current directory.
      if (dir.empty()) continue;
      const std::string candidate = JoinPath(dir, program);
      // The file must exist and be executable by this process.
      if (FileExists(candidate) && access(candidate.c_str(), X_OK) == 0) return candidate;
    }
  }
  return {};
}

// With no parent the box is its own window; of the title bar buttons, only minimize and close are
// asked for.
TAboutFrm::TAboutFrm(const RegisteredInfo& info)
    : QDialog(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                           Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint |
                           Qt::MSWindowsFixedSizeDialogHint) {
  setObjectName("TAboutFrm");
  setWindowTitle("关于本软件");

  Image1 = NamedLabel(this, "Image1", "Pellico");
  Label6 = NamedLabel(this, "Label6", "Pellico");
  QFont bold = Label6->font();
  bold.setBold(true);
  // Half as large again: a 9 point font becomes 13.5 points.
  bold.setPointSizeF(bold.pointSizeF() * 1.5);
  Label6->setFont(bold);
  Label1 = NamedLabel(this, "Label1", QString());
  Label1->setWordWrap(true);
  Label8 = NamedLabel(this, "Label8", "版本号：");
  lblVer = NamedLabel(this, "lblVer", QString());
  lblBulid = NamedLabel(this, "lblBulid", QString());
  lblCompany = NamedLabel(this, "lblCompany", QString());
  lblUser = NamedLabel(this, "lblUser", QString());
  lblSite = NamedLabel(this, "lblSite", kSiteLabel);
  lblHomePage = NamedLabel(this, "lblHomePage", QString());
  Label11 = NamedLabel(this, "Label11", "E_mail：");
  lblEmail = NamedLabel(this, "lblEmail", QString());
  Label10 = NamedLabel(this, "Label10", "联系人：");
  lblContact = NamedLabel(this, "lblContact", QString());
  Label3 = NamedLabel(this, "Label3", "电话：");
  lblPhone = NamedLabel(this, "lblPhone", QString());
  Label13 = NamedLabel(this, "Label13", "QQ：");
  lblQQ = NamedLabel(this, "lblQQ", QString());
  Label5 = NamedLabel(this, "Label5", "若联系不到本人，可登陆网站留言！");
  Label4 = NamedLabel(this, "Label4", "若联系方式有变更，请到主页查询！");
  Label7 = NamedLabel(this, "Label7", "谢谢！：）");
  MakeLink(lblHomePage);
  MakeLink(lblEmail);
  // Only these two labels are filtered; eventFilter hands every other object on to QDialog.
  lblHomePage->installEventFilter(this);
  lblEmail->installEventFilter(this);

  Button1 = new QPushButton("确定(&O)", this);
  Button1->setObjectName("Button1");
  Button1->setAccessibleName("确定");
  Button1->setDefault(true);
  // The box opens on 确定, so that Enter closes it rather than following a link.
  Button1->setFocus();
  Button2 = new QPushButton("系统信息(&S)", this);
  Button2->setObjectName("Button2");
  Button2->setAccessibleName("系统信息");
  // Without auto-default, tabbing onto this button does not take Enter away from 确定.
  Button2->setAutoDefault(false);
  connect(Button1, &QPushButton::clicked, this, &TAboutFrm::Button1Click);
  connect(Button2, &QPushButton::clicked, this, &TAboutFrm::Button2Click);

  // Title block: the picture beside the name and the credit line.
  auto* titleText = new QVBoxLayout;
  titleText->addWidget(Label6);
  titleText->addWidget(Label1);
  auto* version = new QHBoxLayout;
  version->addWidget(Label8);
  version->addWidget(lblVer);
  version->addSpacing(12);
  version->addWidget(lblBulid);
  version->addStretch(1);
  titleText->addLayout(version);
  auto* title = new QHBoxLayout;
  // The picture keeps to the top, while the text column takes the spare width.
  title->addWidget(Image1, 0, Qt::AlignTop);
  title->addLayout(titleText, 1);

  auto* registered = new QFrame(this);
  registered->setObjectName("pnlRegistered");
  registered->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  auto* registeredLayout = new QVBoxLayout(registered);
  registeredLayout->setContentsMargins(8, 3, 8, 3);
  registeredLayout->setSpacing(1);
  registeredLayout->addWidget(lblCompany);
  registeredLayout->addWidget(lblUser);

  auto* line = new QFrame(this);
  line->setFrameStyle(QFrame::HLine | QFrame::Sunken);

  auto* contacts = new QGridLayout;
  contacts->setHorizontalSpacing(4);
  contacts->setVerticalSpacing(2);
  // Each row puts its caption right-aligned in column 0 and its value left-aligned in column 1,
  // the only column that stretches.
  const std::pair<QLabel*, QLabel*> rows[] = {
      {lblSite, lblHomePage}, {Label11, lblEmail}, {Label10, lblContact}, {Label3, lblPhone}, {Label13, lblQQ}};
  int row = 0;
  for (const auto& [caption, value] : rows) {
    contacts->addWidget(caption, row, 0, Qt::AlignRight);
    contacts->addWidget(value, row, 1, Qt::AlignLeft);
    ++row;
  }
  contacts->setColumnStretch(1, 1);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(Button1);
  buttons->addWidget(Button2);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(12, 10, 12, 10);
  layout->setSpacing(4);
  layout->addLayout(title);
  layout->addWidget(registered);
  layout->addWidget(line);
  layout->addLayout(contacts);
  layout->addWidget(Label5);
  layout->addWidget(Label4);
  layout->addWidget(Label7);
  layout->addStretch(1);
  layout->addLayout(buttons);
  // Fixed at 383 by 324 pixels, so the user cannot resize the box and the layout must fit
  // everything within it.
  setFixedSize(383, 324);

  FormCreate(info);
}

void TAboutFrm::FormCreate(const RegisteredInfo& info) {
  Label1->setText(kCreditLine);
  lblBulid->setText(kBuildLabel);
  // These texts come from helpcommands. Label12Click mails whatever lblEmail shows, while
  // Label10Click opens the home page without reading its label.
  lblHomePage->setText(HomePageAddress());
  lblEmail->setText(MailAddress());
  lblContact->setText(kContact);
  lblPhone->setText(kPhone);
  lblQQ->setText(kQQ);
  lblVer->setText(kVersion);
  lblUser->setText(Q(info.user.empty() ? kUnknown : info.user));
  lblCompany->setText(Q(info.company.empty() ? kUnknown : info.company));
  // Accessible names follow the texts just set, replacing the empty names given in NamedLabel.
  for (QLabel* label :
       {Label1, lblBulid, lblHomePage, lblEmail, lblContact, lblPhone, lblQQ, lblVer, lblUser, lblCompany})
    label->setAccessibleName(label->text());

  const QIcon icon = QApplication::windowIcon();
  // Without a window icon, Image1 keeps showing its text.
  if (!icon.isNull()) Image1->setPixmap(icon.pixmap(56, 56));
}

void TAboutFrm::Label10Click() { OpenHomePage(); }

void TAboutFrm::Label12Click() { WriteMailTo(lblEmail->text().toStdString()); }

// Closes the box with kModalOk as its result.
void TAboutFrm::Button1Click() { done(kModalOk); }

void TAboutFrm::Button2Click() {
  const std::string program = SystemInfoProgram();
  // Finding no program and a failed open end in the same warning, whose hint names packages to
  // install.
  if (program.empty() || !GetPrompts().ShellOpen(program))
    ShellFailure("系统信息调用失败！",
                 "系统中没有找到显示系统信息的程序：可以安装软件包 hardinfo 或 gnome-system-monitor。");
}

bool TAboutFrm::eventFilter(QObject* watched, QEvent* event) {
  if (watched != lblHomePage && watched != lblEmail) return QDialog::eventFilter(watched, event);
  bool activated = false;
  // Only a left-button release counts as a click; a press or another button goes on to QDialog.
  if (event->type() == QEvent::MouseButtonRelease)
    activated = static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton;
  else if (event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    activated = key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space;
  }
  if (!activated) return QDialog::eventFilter(watched, event);
  if (watched == lblHomePage)
    Label10Click();
  else
    Label12Click();
  // Returning true consumes the event, so the label gets no further handling of it.
  return true;
}
