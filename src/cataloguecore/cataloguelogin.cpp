// The catalogue's login password: the check at start and the change.
#include "cataloguecore/catalogue.h"
#include "cataloguecore/password.h"
#include "platform/prompts.h"
#include "platform/text.h"

TGcAttOb& Catalogue::Attributes() {
  if (!list_->GetAttOb()) list_->AttOb = std::make_unique<TGcAttOb>();
  return *list_->GetAttOb();
}

bool Catalogue::HasLogin() const { return !PasswordOf(*list_).empty(); }

void Catalogue::ResetLoginAttempts() { Attributes().Count = 1; }

Catalogue::Login Catalogue::CheckLogin(const std::string& typed) {
  if (!HasLogin()) return Login::Passed;
  TGcAttOb& att = Attributes();
  if (CheckPassword(typed, att.PassWord)) {
    // A password kept in clear is replaced by its verifier on its first use.
    if (!IsPasswordVerifier(att.PassWord)) {
      if (std::optional<std::string> verifier = MakePasswordVerifier(typed)) att.PassWord = *verifier;
    }
    return Login::Passed;
  }
  if (att.Count > 2) {
    ShowMessage("您输入的密码已经连续三次错误！软件将强制退出！", kTitleMorv);
    return Login::Refused;
  }
  ShowMessage("您输入的密码错误！请重新输入", kTitleMorv);
  ++att.Count;
  return Login::Wrong;
}

Catalogue::PasswordChange Catalogue::ChangePassword(const std::string& old, const std::string& fresh,
                                                    const std::string& again) {
  TGcAttOb& att = Attributes();
  // With no password stored only an empty old password is right.
  if (att.PassWord.empty() ? !old.empty() : !CheckPassword(old, att.PassWord)) {
    ShowMessage("您的原始密码输入错误!请重新输入!", kTitleMorv);
    return PasswordChange::WrongOld;
  }
  if (fresh != again) {
    ShowMessage("您两次输入的密码不同!请重新输入!", kTitleMorv);
    return PasswordChange::Differs;
  }
  const std::string password = TrimBlanks(fresh);
  if (password.empty()) {
    att.PassWord.clear();
    return PasswordChange::Changed;
  }
  std::optional<std::string> verifier = MakePasswordVerifier(password);
  if (!verifier) {
    // Never store the password itself: without a verifier nothing changes.
    ShowMessage("无法生成密码校验值，密码未修改！", kTitleMorv, MsgIcon::Error);
    return PasswordChange::NotMade;
  }
  att.PassWord = *verifier;
  return PasswordChange::Changed;
}
