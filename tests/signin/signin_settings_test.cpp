// The sign-in keys of an account in the settings section: written only for accounts that sign in,
// secrets protected as passwords are, and read back whole, however long a provider's token is.
#include <gtest/gtest.h>

#include "memory_store.h"
#include "settings_file.h"
#include "settings_table.h"

namespace {

// One store serves both directions, so a second Write meets what the first one left, and Read sees
// only what was written or put there by hand.
struct Section {
  MemoryStore store;
  ReversingProtector protector;
  DockletSettings settings = DefaultSettings();
  LabelSet labels = DefaultLabels();

  void Write(const std::vector<MailAccount>& accounts) { WriteSettings(store, protector, settings, labels, accounts); }
  // Settings, labels and the account list start fresh on each call, so what comes back can only
  // stem from the store.
  std::vector<MailAccount> Read() {
    std::vector<MailAccount> accounts;
    uint32_t nextId = 1;
    DockletSettings readSettings = DefaultSettings();
    LabelSet readLabels = DefaultLabels();
    ReadSettings(store, protector, {readSettings, readLabels, accounts, nextId});
    return accounts;
  }
};

// With an empty token the result is the same account, signed out.
MailAccount SignedInAccount(const std::string& refreshToken) {
  MailAccount account = NewMailAccount(1);
  CopyText(account.name, "Work");
  CopyText(account.host, "outlook.office365.com");
  CopyText(account.username, "ann@example.org");
  account.port = 993;
  CopyText(account.signInClientId, "0f1e2d3c-client");
  account.signInClientSecret = "client-secret-value";
  CopyText(account.signInScope, "https://outlook.office.com/IMAP.AccessAsUser.All offline_access");
  account.refreshToken = refreshToken;
  return account;
}

}  // namespace

TEST(SignInSettings, PasswordAccountWritesNoSignInKey) {
  Section section;
  MailAccount account = NewMailAccount(1);
  CopyText(account.password, "pw");
  section.Write({account});
  // Keys end in the account's number, so the search is for the common part of the name.
  for (const auto& [key, value] : section.store.values) EXPECT_EQ(key.find("MailSignIn"), std::string::npos) << key;
  EXPECT_FALSE(section.Read()[0].SignedIn());
}

TEST(SignInSettings, SignedInAccountRoundTripsWithItsSecretsProtected) {
  Section section;
  // Refresh tokens of some providers run to kilobytes: far beyond an account field.
  std::string token;
  // Each piece carries another number (0, 7919, 15838), so a lost or swapped piece changes the
  // text. The "rt-" in every piece is what the search for clear text looks for.
  for (int i = 0; i < 300; ++i) token += "rt-" + std::to_string(i * 7919) + "-";
  // Keeps the test meaningful if the field size grows.
  ASSERT_GT(token.size(), 2 * kFieldSize);
  const MailAccount original = SignedInAccount(token);
  section.Write({original});

  for (const char* key : {"MailSignInToken1", "MailSignInClientSecret1"}) {
    const std::string& stored = section.store.values[key];
    // Searching backwards from position 0 can match only at the very start.
    EXPECT_EQ(stored.rfind(kProtectedPrefix, 0), 0u) << key;
  }
  // All values are searched, so a secret that slipped into another key is found as well.
  for (const auto& [key, value] : section.store.values) {
    EXPECT_EQ(value.find("rt-"), std::string::npos) << key;
    EXPECT_EQ(value.find("client-secret-value"), std::string::npos) << key;
  }
  EXPECT_EQ(section.store.values["MailSignInClientId1"], "0f1e2d3c-client");

  std::vector<MailAccount> back = section.Read();
  ASSERT_EQ(back.size(), 1u);
  EXPECT_TRUE(back[0].SignedIn());
  EXPECT_EQ(back[0].refreshToken, token);
  EXPECT_EQ(back[0].signInClientSecret, "client-secret-value");
  EXPECT_EQ(back[0].storedRefreshToken, section.store.values["MailSignInToken1"]);
  // The original never came from a file and has no stored forms; without clearing them the
  // comparison would fail on these alone.
  back[0].storedRefreshToken.clear();
  back[0].storedClientSecret.clear();
  back[0].storedPassword.clear();
  EXPECT_EQ(back[0], original);
}

TEST(SignInSettings, SigningOutEmptiesTheKeysTheFileHeld) {
  Section section;
  section.Write({SignedInAccount("rt-1")});
  MailAccount signedOut = SignedInAccount("");
  signedOut.signInClientSecret.clear();
  CopyText(signedOut.signInScope, "");
  // The second write goes over the first. Keys merely left out would keep the old token, and the
  // next read would sign the account in again.
  section.Write({signedOut});
  EXPECT_EQ(section.store.values["MailSignInToken1"], "");
  EXPECT_EQ(section.store.values["MailSignInClientSecret1"], "");
  EXPECT_EQ(section.store.values["MailSignInScope1"], "");
  EXPECT_FALSE(section.Read()[0].SignedIn());
}

TEST(SignInSettings, FailedProtectionKeepsWhatTheFileHeld) {
  Section section;
  section.Write({SignedInAccount("rt-first")});
  std::vector<MailAccount> accounts = section.Read();
  // A copy, because a reference would follow the write below and compare the value with itself.
  const std::string held = section.store.values["MailSignInToken1"];
  accounts[0].refreshToken = "rt-rotated";
  section.protector.fail = true;
  section.Write(accounts);
  EXPECT_EQ(section.store.values["MailSignInToken1"], held);
  // The new token must not fall back to clear text under any key.
  for (const auto& [key, value] : section.store.values) EXPECT_EQ(value.find("rt-rotated"), std::string::npos) << key;
}

TEST(SignInSettings, TokenInAnyOtherFormReadsAsNotSignedIn) {
  Section section;
  // One secret lacks the protected form, the other has a prefix but no valid Base64 after it. Both
  // read as empty, while the account itself survives.
  section.store.values = {{"AccountsCount", "1"},
                          {"MailName1", "Edited"},
                          {"MailSignInToken1", "rt-in-clear"},
                          {"MailSignInClientSecret1", "dpapi:!!notbase64"}};
  const std::vector<MailAccount> accounts = section.Read();
  ASSERT_EQ(accounts.size(), 1u);
  EXPECT_FALSE(accounts[0].SignedIn());
  EXPECT_EQ(accounts[0].signInClientSecret, "");
}
