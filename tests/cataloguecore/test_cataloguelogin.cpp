// The catalogue's login password: the check at start with its three attempts, the
// upgrade of a password stored in clear, and the change.
#include "cataloguecore/password.h"
#include "cataloguefixture.h"
#include "scriptedprompts.h"
#include "store/storefile.h"

namespace {

// Shown for the first and second wrong answer.
const char* const kWrong = "您输入的密码错误！请重新输入";
// Shown for the third wrong answer, together with Login::Refused.
const char* const kThird = "您输入的密码已经连续三次错误！软件将强制退出！";

class CatalogueLoginTest : public CatalogueTest {
 protected:
  // The catalogue with this stored password text, its attempts counted from the first.
  void Store(const std::string& stored) {
    // The stored text becomes the attribute object's PassWord as it is, whether it is a verifier
    // or clear text.
    catalogue = std::make_unique<Catalogue>(folders, ListOf({}, stored));
    // Sets the count to 1, so it is 3 after two wrong answers.
    catalogue->ResetLoginAttempts();
  }
  const TGcAttOb& Att() const { return *catalogue->List().GetAttOb(); }
};

TEST_F(CatalogueLoginTest, WrongAnswersAreToldAndCountedAndTheThirdEndsTheRun) {
  const std::string verifier = *MakePasswordVerifier("pw", 1000);
  Store(verifier);
  ASSERT_TRUE(catalogue->HasLogin());
  ScriptedPrompts prompts;
  prompts.ExpectMessage(kWrong).ExpectMessage(kWrong).ExpectMessage(kThird);
  // The check is case-sensitive and does not trim, so "PW" and "pw " both fail.
  EXPECT_EQ(catalogue->CheckLogin("PW"), Catalogue::Login::Wrong);
  EXPECT_EQ(catalogue->CheckLogin("pw "), Catalogue::Login::Wrong);
  EXPECT_EQ(Att().Count, 3);
  // The third wrong answer in a row is refused instead of counted as wrong.
  EXPECT_EQ(catalogue->CheckLogin(""), Catalogue::Login::Refused);
  EXPECT_EQ(prompts.last().title, "Morv 提示");
  // No attempt, right or wrong, changes a stored verifier.
  EXPECT_EQ(Att().PassWord, verifier);

  // After the reset the count starts again from 1.
  catalogue->ResetLoginAttempts();
  EXPECT_EQ(Att().Count, 1);
  EXPECT_EQ(catalogue->CheckLogin("pw"), Catalogue::Login::Passed);
  EXPECT_EQ(Att().PassWord, verifier) << "a stored verifier is kept as it is";
}

TEST_F(CatalogueLoginTest, APasswordStoredInClearBecomesAVerifierAtItsFirstRightUse) {
  // Clear text, compared case-sensitively: "旧 pass" is wrong.
  Store("旧 Pass");
  {
    ScriptedPrompts prompts;
    prompts.ExpectMessage(kWrong);
    EXPECT_EQ(catalogue->CheckLogin("旧 pass"), Catalogue::Login::Wrong);
    EXPECT_EQ(Att().PassWord, "旧 Pass") << "a wrong answer upgrades nothing";
    EXPECT_EQ(catalogue->CheckLogin("旧 Pass"), Catalogue::Login::Passed);
  }
  ASSERT_TRUE(IsPasswordVerifier(Att().PassWord));
  // The verifier must not contain the clear password.
  EXPECT_EQ(Att().PassWord.find("旧"), std::string::npos);
  EXPECT_TRUE(CheckPassword("旧 Pass", Att().PassWord));

  // The catalogue written afterwards holds the verifier.
  ScriptedPrompts prompts;
  // Save writes the upgraded verifier, and the file read back must match it exactly.
  ASSERT_TRUE(catalogue->Save());
  TGcList reread;
  ASSERT_TRUE(LoadFile(reread, folders.CatalogueFile(), false));
  ASSERT_NE(reread.GetAttOb(), nullptr);
  EXPECT_EQ(reread.GetAttOb()->PassWord, Att().PassWord);
}

TEST_F(CatalogueLoginTest, WithoutALoginAnythingPassesUnasked) {
  // A list with no attribute object has no login.
  catalogue = std::make_unique<Catalogue>(folders, std::make_unique<TGcList>());
  EXPECT_FALSE(catalogue->HasLogin());
  ScriptedPrompts prompts;
  EXPECT_EQ(catalogue->CheckLogin("x"), Catalogue::Login::Passed);
  // The reset creates the missing attribute object and sets its count to 1.
  catalogue->ResetLoginAttempts();
  ASSERT_NE(catalogue->List().GetAttOb(), nullptr) << "made for a catalogue that had none";
  EXPECT_EQ(Att().Count, 1);
}

TEST_F(CatalogueLoginTest, AChangeNeedsTheOldPasswordAndTheNewOneTwiceAlike) {
  using Change = Catalogue::PasswordChange;
  struct Case {
    const char* stored;
    const char *old, *fresh, *again;
    Change outcome;
    const char* told;  // empty when changed
    bool loginAfter;
  } cases[] = {
      // None stored: only an empty old password matches.
      {"", "x", "a", "a", Change::WrongOld, "您的原始密码输入错误!请重新输入!", false},
      {"plain", "Plain", "a", "a", Change::WrongOld, "您的原始密码输入错误!请重新输入!", true},
      {"plain", "plain", "a", "a ", Change::Differs, "您两次输入的密码不同!请重新输入!", true},  // compared untrimmed
      {"plain", "plain", "   ", "   ", Change::Changed, "", false},  // blanks only: no login
      {"", "", " 新pw ", " 新pw ", Change::Changed, "", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.stored) + " / " + c.old + " / " + c.fresh + " / " + c.again);
    // Each case starts from a fresh catalogue holding its stored text.
    Store(c.stored);
    ScriptedPrompts prompts;
    if (*c.told) prompts.ExpectMessage(c.told);
    // The old password is compared as given; the new one is compared untrimmed against its repeat
    // and stored trimmed.
    EXPECT_EQ(catalogue->ChangePassword(c.old, c.fresh, c.again), c.outcome);
    EXPECT_EQ(catalogue->HasLogin(), c.loginAfter);
    // On refusal, the stored text stays exactly as it was.
    if (c.outcome != Change::Changed) {
      EXPECT_EQ(Att().PassWord, c.stored);
    }
  }
  // The last case: the new password without its outer blanks, as a verifier.
  ASSERT_TRUE(IsPasswordVerifier(Att().PassWord));
  // Only the trimmed password checks against the verifier.
  EXPECT_TRUE(CheckPassword("新pw", Att().PassWord));
  EXPECT_FALSE(CheckPassword(" 新pw", Att().PassWord));
  ScriptedPrompts prompts;
  // An empty new password removes the login.
  EXPECT_EQ(catalogue->ChangePassword("新pw", "", ""), Change::Changed);
  EXPECT_FALSE(catalogue->HasLogin());
}

}  // namespace
