// The about box TAboutFrm: version and build, the registered user and company of
// this machine, the maker's links and contacts, and the system information program.
#pragma once

#include <QDialog>
#include <string>

class QLabel;
class QPushButton;

// Who the machine is registered to; empty where the platform has no value.
struct RegisteredInfo {
  std::string user;
  std::string company;
};
// The values of this machine (the user's full name; no company on this platform).
RegisteredInfo RegisteredInfoOfThisMachine();

// The desktop's own system information program: the full path of the first one of
// a fixed list found in PATH, or empty when none is installed.
std::string SystemInfoProgram();

class TAboutFrm : public QDialog {
  Q_OBJECT

 public:
  explicit TAboutFrm(const RegisteredInfo& info = RegisteredInfoOfThisMachine());

  QLabel* Image1;
  QLabel* Label6;
  QLabel* Label1;
  QLabel* Label8;
  QLabel* lblVer;
  QLabel* lblBulid;
  QLabel* lblCompany;
  QLabel* lblUser;
  QLabel* lblSite;
  QLabel* lblHomePage;
  QLabel* Label11;
  QLabel* lblEmail;
  QLabel* Label10;
  QLabel* lblContact;
  QLabel* Label3;
  QLabel* lblPhone;
  QLabel* Label13;
  QLabel* lblQQ;
  QLabel* Label5;
  QLabel* Label4;
  QLabel* Label7;
  QPushButton* Button1;
  QPushButton* Button2;

  void Label10Click();  // lblHomePage: the home page
  void Label12Click();  // lblEmail: a new mail to the address shown
  void Button1Click();
  void Button2Click();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void FormCreate(const RegisteredInfo& info);
};
