// A signed-in account saved by the real docklet through the real profile functions and DPAPI: the
// file holds no token or secret in clear, and a docklet made from it is signed in with the same token.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "dock_fixture.h"

namespace {

class SavedSignIn : public DockFixture {
 protected:
  static std::string FileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
};

}  // namespace

TEST_F(SavedSignIn, StaysSignedInAndNothingSecretIsInClear) {
  auto* slot = AddDocklet();
  MailAccount& account = InstanceOf(slot).AddAccount();
  CopyText(account.name, "Signed in");
  CopyText(account.host, "127.0.0.1");
  account.port = 1;  // refused at once: the check at creation ends quickly
  CopyText(account.username, "oauth1@example.org");
  CopyText(account.signInIssuer, "https://id.example.org");
  CopyText(account.signInClientId, "docklet-test-client");
  account.signInClientSecret = "secret-of-the-registration";
  std::string token;
  while (token.size() < 3000) token += "refresh-token-part-" + std::to_string(token.size()) + ";";
  account.refreshToken = token;
  MailAccount& plain = InstanceOf(slot).AddAccount();
  CopyText(plain.name, "Password");
  CopyText(plain.host, "127.0.0.1");
  plain.port = 1;
  CopyText(plain.password, "pw");

  const std::string file = test_paths::NewTempFolder("signin") + "settings.ini";
  slot->Save(file.c_str(), "Docklet");
  const std::string text = FileText(file);
  EXPECT_EQ(text.find("refresh-token-part"), std::string::npos);
  EXPECT_EQ(text.find("secret-of-the-registration"), std::string::npos);
  EXPECT_NE(text.find("MailSignInToken1=dpapi:"), std::string::npos);
  EXPECT_NE(text.find("MailSignInClientId1=docklet-test-client"), std::string::npos);
  // The password account has no sign-in keys: its part of the file reads as before.
  EXPECT_EQ(text.find("MailSignInToken2"), std::string::npos);
  EXPECT_EQ(text.find("MailSignInClientId2"), std::string::npos);

  const DockletInstance& read = InstanceOf(AddDocklet(file.c_str(), "Docklet"));
  ASSERT_EQ(read.accounts.size(), 2u);
  EXPECT_TRUE(read.accounts[0].SignedIn());
  EXPECT_EQ(read.accounts[0].refreshToken, token);
  EXPECT_EQ(read.accounts[0].signInClientSecret, "secret-of-the-registration");
  EXPECT_STREQ(read.accounts[0].signInIssuer, "https://id.example.org");
  EXPECT_FALSE(read.accounts[1].SignedIn());
  EXPECT_STREQ(read.accounts[1].password, "pw");
}
