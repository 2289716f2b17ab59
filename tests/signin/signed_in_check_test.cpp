// The real docklet in the stand-in dock checking signed-in accounts: against the Dovecot whose oauth2
// passdb asks the test authorization server about every token, with that server's request log as the
// witness of each refresh. The first refresh token comes from a real sign-in (the test browser plays
// the user); the docklet then reads it, protected, from its settings file.
#include <gtest/gtest.h>

#include <ctime>
#include <fstream>
#include <sstream>

#include "dialog_driver.h"
#include "dock_fixture.h"
#include "dpapi_protector.h"
#include "password_codec.h"
#include "previewer_get.h"
#include "resource_ids.h"
#include "settings_section.h"
#include "signin_test_support.h"
#include "watch_set.h"
#include "win_resources.h"

using namespace signin_test;

namespace {

enum class Protocol { kImaps, kPop3Stls };

class SignedInCheck : public WithTestBrowser<DockFixture> {
 protected:
  void SetUp() override {
    DockFixture::SetUp();
    settings_ = test_paths::NewTempFolder("signed-in-check") + "settings.ini";
  }

  static std::string Host(Protocol protocol) {
    return (protocol == Protocol::kImaps ? "imaps://" : "") + Env().Get("oauth_host");
  }
  static int Port(Protocol protocol) {
    return Env().Port(protocol == Protocol::kImaps ? "oauth_imaps_port" : "oauth_pop3_port");
  }

  // A real sign-in of `user` with the registration `clientId`: its refresh token.
  static std::string SignIn(const std::string& clientId, const std::string& user, Protocol protocol) {
    signin::SignInAccount account = TestAccount(clientId, user);
    account.host = Host(protocol);
    account.port = Port(protocol);
    EXPECT_TRUE(SignInThroughBrowser(account));
    return account.refreshToken;
  }

  // The settings keys of a signed-in account n, its refresh token protected as the docklet stores it.
  // It keeps the password it had before it signed in, which is never used.
  static SettingsValues SignedInKeys(int n, const std::string& name, const std::string& clientId,
                                     const std::string& user, Protocol protocol, const std::string& refreshToken) {
    DpapiProtector protector;
    SettingsValues keys = AccountKeys(n, name, Host(protocol), Port(protocol), user, "password-before-sign-in");
    const std::string i = std::to_string(n);
    keys.push_back({"MailSignInIssuer" + i, Env().Get("provider_issuer")});
    keys.push_back({"MailSignInClientId" + i, clientId});
    keys.push_back({"MailSignInToken" + i, EncodeStoredPassword(refreshToken, protector)});
    return keys;
  }

  // A docklet made from the settings file with `accounts`, once its first check has ended, and with
  // it the check that a signed-in IMAP account's watch asks for when it begins pushing (it starts
  // with the token of the first check).
  dockhost::DockletSlot* DockletWith(const SettingsValues& accounts, int count) {
    SettingsValues values = {{"AccountsCount", std::to_string(count)}, {"Animation", "0"}, {"Attention", "0"}};
    values.insert(values.end(), accounts.begin(), accounts.end());
    WriteSettingsSection(settings_, "Docklet", values);
    dockhost::DockletSlot* slot = AddDocklet(settings_.c_str(), "Docklet");
    EXPECT_TRUE(WaitForLabels(slot, 2)) << "the first check did not end";
    const DockletInstance& instance = InstanceOf(slot);
    const auto connecting = [&] {
      for (const WatchEntry& entry : instance.watches ? instance.watches->Entries() : std::vector<WatchEntry>{})
        if (entry.watch &&
            instance.mailLibrary.watchStatus(entry.watch, nullptr, 0) == mail_library_api::kWatchConnecting)
          return true;
      return false;
    };
    EXPECT_TRUE(dock_->PumpUntil([&] { return !connecting(); }, 20000)) << "a watch did not connect";
    dock_->PumpFor(200);  // the watch's own message about it
    EXPECT_TRUE(dock_->PumpUntil([&] { return !instance.worker && instance.pendingChecks.empty(); }, 20000));
    return slot;
  }

  // The check timer's tick, and the final label once that check has ended.
  std::string CheckNow(dockhost::DockletSlot* slot) {
    const std::size_t before = Labels(slot).size();
    Tick(slot, kCheckTimerId);
    EXPECT_TRUE(WaitForLabels(slot, before + 2)) << "the check did not end";
    return Labels(slot).back();
  }

  std::string FileText() const { return ReadWhole(settings_); }

  // The refresh token the file holds for account n, unprotected.
  std::string StoredRefreshToken(int n) const {
    char stored[32768] = {};
    GetPrivateProfileStringA("Docklet", ("MailSignInToken" + std::to_string(n)).c_str(), "", stored, sizeof stored,
                             settings_.c_str());
    DpapiProtector protector;
    return DecodeStoredPassword(stored, protector);
  }

  // One refresh the provider logged: its outcome, and the refresh tokens asked with and handed out
  // (the log's nested objects, read from its text: the parser keeps top-level members only).
  struct Refresh {
    std::string outcome;
    std::string asked;
    std::string issued;
  };
  static std::string TokenAfter(const std::string& line, const std::string& object) {
    const std::size_t start = line.find("\"" + object + "\": {");
    if (start == std::string::npos) return {};
    const std::string key = "\"refresh_token\": \"";
    const std::size_t at = line.find(key, start);
    const std::size_t end = line.find('}', start);
    if (at == std::string::npos || at > end) return {};
    const std::size_t from = at + key.size();
    return line.substr(from, line.find('"', from) - from);
  }
  static std::vector<Refresh> Refreshes(const std::string& clientId) {
    std::vector<Refresh> refreshes;
    std::istringstream lines(ReadWhole(Env().Path("provider_dir") + "/requests.log"));
    std::string line;
    while (std::getline(lines, line)) {
      const auto entry = signin::JsonObject::Parse(line);
      if (!entry || entry->String("client_id") != clientId || entry->String("path") != "/token" ||
          entry->String("grant_type") != "refresh_token")
        continue;
      refreshes.push_back({entry->String("outcome"), TokenAfter(line, "params"), TokenAfter(line, "issued")});
    }
    return refreshes;
  }

  static std::vector<std::string> LinesOf(const MailAccount& account) {
    return SplitTerminated(account.headerList, sizeof account.headerList);
  }

  std::string settings_;
};

bool HasLineWith(const std::vector<std::string>& lines, const std::string& text) {
  for (const std::string& line : lines)
    if (line.find(text) != std::string::npos) return true;
  return false;
}

}  // namespace

TEST_F(SignedInCheck, Pop3AccountChecksWithATokenAndKeepsItWhileItIsGood) {
  ConfigureClient("check-pop3", R"({"user": "oauth8@example.org"})");
  const std::string token = SignIn("check-pop3", "oauth8@example.org", Protocol::kPop3Stls);
  dockhost::DockletSlot* slot =
      DockletWith(SignedInKeys(1, "Work", "check-pop3", "oauth8@example.org", Protocol::kPop3Stls, token), 1);
  EXPECT_EQ(Labels(slot).back(), "3 new e-mails");
  const MailAccount& account = InstanceOf(slot).accounts.at(0);
  EXPECT_EQ(account.messageCount, 3);
  EXPECT_TRUE(HasLineWith(LinesOf(account), "Quarterly report"));
  // One refresh for the first check; the next check uses the same access token.
  EXPECT_EQ(CheckNow(slot), "3 new e-mails");
  EXPECT_EQ(Refreshes("check-pop3").size(), 1u);
  EXPECT_EQ(Introspections("check-pop3", "active"), 2);
}

TEST_F(SignedInCheck, ImapAccountChecksWithAToken) {
  ConfigureClient("check-imap", R"({"user": "oauth7@example.org"})");
  const std::string token = SignIn("check-imap", "oauth7@example.org", Protocol::kImaps);
  dockhost::DockletSlot* slot =
      DockletWith(SignedInKeys(1, "Work", "check-imap", "oauth7@example.org", Protocol::kImaps, token), 1);
  EXPECT_EQ(Labels(slot).back(), "3 new e-mails");
  const MailAccount& account = InstanceOf(slot).accounts.at(0);
  EXPECT_EQ(account.messageCount, 3);
  EXPECT_TRUE(HasLineWith(LinesOf(account), "Quarterly report"));
  EXPECT_EQ(Refreshes("check-imap").size(), 1u);
}

TEST_F(SignedInCheck, AnAccessTokenAboutToEndIsRefreshedBeforeTheCheck) {
  // 61 seconds: due a second after it is issued (a minute before its end), still live at the server.
  ConfigureClient("check-due", R"({"user": "oauth13@example.org", "access_lifetime": 61})");
  const std::string token = SignIn("check-due", "oauth13@example.org", Protocol::kPop3Stls);
  dockhost::DockletSlot* slot =
      DockletWith(SignedInKeys(1, "Work", "check-due", "oauth13@example.org", Protocol::kPop3Stls, token), 1);
  EXPECT_EQ(Labels(slot).back(), "3 new e-mails");
  Sleep(1500);
  EXPECT_EQ(CheckNow(slot), "3 new e-mails");
  EXPECT_EQ(Refreshes("check-due").size(), 2u);
  // The server was never given a token it had to refuse.
  EXPECT_EQ(Introspections("check-due", "expired"), 0);
  EXPECT_EQ(Introspections("check-due", "active"), 2);
}

TEST_F(SignedInCheck, ATokenTheServerRefusesMidSessionIsRefreshedAndTheCheckRetriedOnce) {
  // POP3 answers the refused token with -ERR, IMAP with NO (or a goodbye saying it expired).
  const struct {
    const char* client;
    const char* user;
    Protocol protocol;
  } cases[] = {{"check-refused-pop3", "oauth13@example.org", Protocol::kPop3Stls},
               {"check-refused-imap", "oauth7@example.org", Protocol::kImaps}};
  for (const auto& c : cases) {
    const std::string user = std::string(R"({"user": ")") + c.user + "\"";
    ConfigureClient(c.client, user + "}");
    const std::string token = SignIn(c.client, c.user, c.protocol);
    dockhost::DockletSlot* slot = DockletWith(SignedInKeys(1, "Work", c.client, c.user, c.protocol, token), 1);
    EXPECT_EQ(Labels(slot).back(), "3 new e-mails") << c.client;
    // The server ends the sessions of every token issued so far, whatever their lifetime said.
    ConfigureClient(c.client, user + R"(, "expire_before": )" + std::to_string(std::time(nullptr) + 1) + "}");
    Sleep(1200);
    EXPECT_EQ(CheckNow(slot), "3 new e-mails") << c.client;
    EXPECT_EQ(Refreshes(c.client).size(), 2u) << c.client;
    // Configuring the client starts its log afresh: what follows is the refused try and the retry.
    EXPECT_EQ(Introspections(c.client, "expired"), 1) << c.client;
    EXPECT_EQ(Introspections(c.client, "active"), 1) << c.client;
    dock_->RemoveDocklet(slot);
  }
}

TEST_F(SignedInCheck, ARotatedRefreshTokenIsStoredAtOnceProtectedAndTheOldOneNeverUsedAgain) {
  // Every check refreshes (the access token is due at once), and every refresh rotates.
  ConfigureClient("check-rotate", R"({"user": "oauth8@example.org", "access_lifetime": 30})");
  const std::string first = SignIn("check-rotate", "oauth8@example.org", Protocol::kPop3Stls);
  dockhost::DockletSlot* slot =
      DockletWith(SignedInKeys(1, "Work", "check-rotate", "oauth8@example.org", Protocol::kPop3Stls, first), 1);
  EXPECT_EQ(Labels(slot).back(), "3 new e-mails");
  // Written without a save of the dock's.
  auto refreshes = Refreshes("check-rotate");
  ASSERT_EQ(refreshes.size(), 1u);
  const std::string second = refreshes[0].issued;
  ASSERT_FALSE(second.empty());
  EXPECT_NE(second, first);
  EXPECT_EQ(StoredRefreshToken(1), second);
  EXPECT_EQ(InstanceOf(slot).accounts.at(0).refreshToken, second);

  EXPECT_EQ(CheckNow(slot), "3 new e-mails");
  EXPECT_EQ(CheckNow(slot), "3 new e-mails");
  refreshes = Refreshes("check-rotate");
  ASSERT_EQ(refreshes.size(), 3u);
  // Each refresh asked with the token the one before it handed out: none was used twice.
  EXPECT_EQ(refreshes[0].asked, first);
  for (std::size_t i = 1; i < refreshes.size(); ++i) {
    EXPECT_EQ(refreshes[i].asked, refreshes[i - 1].issued) << i;
    EXPECT_EQ(refreshes[i].outcome, "issued") << i;
  }
  const std::string last = refreshes.back().issued;
  EXPECT_EQ(StoredRefreshToken(1), last);

  // No token in clear: neither a refresh token nor an access token (the server's start "rt-", "at-").
  const std::string text = FileText();
  EXPECT_EQ(text.find("rt-"), std::string::npos);
  EXPECT_EQ(text.find("at-"), std::string::npos);
  EXPECT_NE(text.find("MailSignInToken1=dpapi:"), std::string::npos);

  // The docklet goes (the dock saves nothing here) and another is made from the file: still signed in,
  // it checks with the token stored last.
  dock_->RemoveDocklet(slot);
  dockhost::DockletSlot* again = AddDocklet(settings_.c_str(), "Docklet");
  ASSERT_TRUE(WaitForLabels(again, 2));
  EXPECT_EQ(Labels(again).back(), "3 new e-mails");
  refreshes = Refreshes("check-rotate");
  ASSERT_EQ(refreshes.size(), 4u);
  EXPECT_EQ(refreshes[3].asked, last);
  EXPECT_EQ(refreshes[3].outcome, "issued");
}

TEST_F(SignedInCheck, ARefusedRefreshSaysSignInIsNeededAndIsNotTriedAgain) {
  ConfigureClient("check-grant", R"({"user": "oauth8@example.org"})");
  const std::string token = SignIn("check-grant", "oauth8@example.org", Protocol::kPop3Stls);
  ConfigureClient("check-grant", R"({"user": "oauth8@example.org", "refresh_failure": "invalid_grant"})");
  SettingsValues accounts = SignedInKeys(1, "Work", "check-grant", "oauth8@example.org", Protocol::kPop3Stls, token);
  const SettingsValues password = AccountKeys(2, "Plain", Env().Get("oauth_host"), Env().Port("oauth_pop3_port"),
                                              Env().Get("password_user"), Env().Get("password_user_password"));
  accounts.insert(accounts.end(), password.begin(), password.end());
  dockhost::DockletSlot* slot = DockletWith(accounts, 2);
  // The password account checks as ever; the signed-in one is named apart from failed checks.
  EXPECT_EQ(Labels(slot).back(), "3 new e-mails (sign-in needed: Work)");
  EXPECT_EQ(CheckNow(slot), "3 new e-mails (sign-in needed: Work)");
  EXPECT_EQ(CheckNow(slot), "3 new e-mails (sign-in needed: Work)");
  // One refresh over three checks, and no login with the token at all.
  const auto refreshes = Refreshes("check-grant");
  ASSERT_EQ(refreshes.size(), 1u);
  EXPECT_EQ(refreshes[0].outcome, "invalid_grant");
  EXPECT_EQ(Introspections("check-grant", "active"), 0);
  // The refresh token is kept as it was: a sign-in replaces it.
  EXPECT_EQ(StoredRefreshToken(1), token);
}

TEST_F(SignedInCheck, TheTokenServerDownIsAFailedCheckThatKeepsTheTokens) {
  ConfigureClient("check-down", R"({"user": "oauth13@example.org", "rotate": false})");
  const std::string token = SignIn("check-down", "oauth13@example.org", Protocol::kPop3Stls);
  ConfigureClient("check-down", R"({"user": "oauth13@example.org", "rotate": false, "refresh_failure": "drop"})");
  dockhost::DockletSlot* slot =
      DockletWith(SignedInKeys(1, "Work", "check-down", "oauth13@example.org", Protocol::kPop3Stls, token), 1);
  EXPECT_EQ(Labels(slot).back(), "no new e-mails (failed: Work)");
  ConfigureClient("check-down",
                  R"({"user": "oauth13@example.org", "rotate": false, "refresh_failure": "server_error"})");
  EXPECT_EQ(CheckNow(slot), "no new e-mails (failed: Work)");
  EXPECT_TRUE(InstanceOf(slot).accounts.at(0).SignedIn());
  EXPECT_FALSE(InstanceOf(slot).accounts.at(0).signInNeeded);
  // The server back: the same refresh token lets the account in.
  ConfigureClient("check-down", R"({"user": "oauth13@example.org", "rotate": false})");
  EXPECT_EQ(CheckNow(slot), "3 new e-mails");
  const auto refreshes = Refreshes("check-down");
  ASSERT_EQ(refreshes.size(), 3u);
  for (const auto& refresh : refreshes) EXPECT_EQ(refresh.asked, token);
  EXPECT_EQ(StoredRefreshToken(1), token);
}

TEST_F(SignedInCheck, ThePreviewersGetOfASignedInAccountLogsInWithItsToken) {
  // Every use refreshes (the token is due at once) and rotates: the Get's rotation is stored too.
  ConfigureClient("check-get", R"({"user": "oauth7@example.org", "access_lifetime": 30})");
  const std::string token = SignIn("check-get", "oauth7@example.org", Protocol::kImaps);
  dockhost::DockletSlot* slot =
      DockletWith(SignedInKeys(1, "Work", "check-get", "oauth7@example.org", Protocol::kImaps, token), 1);
  ASSERT_EQ(Labels(slot).back(), "3 new e-mails");
  const std::size_t before = Refreshes("check-get").size();  // the checks' so far
  ASSERT_GE(before, 1u);
  const std::string text = GetThroughPreviewer(slot, "Quarterly report");
  EXPECT_NE(text.find("Quarterly report"), std::string::npos) << text;
  const auto refreshes = Refreshes("check-get");
  ASSERT_EQ(refreshes.size(), before + 1);
  EXPECT_EQ(refreshes[before].asked, refreshes[before - 1].issued);
  EXPECT_EQ(StoredRefreshToken(1), refreshes[before].issued);
  EXPECT_EQ(InstanceOf(slot).accounts.at(0).refreshToken, refreshes[before].issued);
}

TEST_F(SignedInCheck, AGetOfAnAccountWhoseSignInIsNeededAsksNobody) {
  // Every use refreshes; the first check succeeds, then the provider refuses the refresh.
  ConfigureClient("check-get-needed", R"({"user": "oauth7@example.org", "access_lifetime": 30})");
  const std::string token = SignIn("check-get-needed", "oauth7@example.org", Protocol::kImaps);
  dockhost::DockletSlot* slot =
      DockletWith(SignedInKeys(1, "Work", "check-get-needed", "oauth7@example.org", Protocol::kImaps, token), 1);
  ASSERT_EQ(Labels(slot).back(), "3 new e-mails");
  const std::size_t before = Refreshes("check-get-needed").size();  // the checks' so far
  ConfigureClient("check-get-needed",
                  R"({"user": "oauth7@example.org", "access_lifetime": 30, "refresh_failure": "invalid_grant"})");
  // The lines of the last good check stay, and so does the count.
  EXPECT_EQ(CheckNow(slot), "3 new e-mails (sign-in needed: Work)");
  dialog_driver::MessageBoxSeen box;
  DriverThread driver([&] {
    dialog_driver::Dialog previewer = dialog_driver::WaitForDialog("E-mail previewer");
    if (!previewer.Valid()) return;
    previewer.SelectComboItem(IDC_PREVIEWER_ACCOUNTS, 0);
    previewer.SelectListItem(IDC_PREVIEWER_MESSAGES, 0);
    if (previewer.Click(IDC_PREVIEWER_GET)) box = dialog_driver::AnswerMessageBox("Get message", IDOK, 20000);
    previewer.Close();
  });
  EXPECT_TRUE(slot->LeftClick());
  driver.Join();
  EXPECT_TRUE(box.seen);
  EXPECT_NE(box.text.find("sign in again"), std::string::npos) << box.text;
  const auto refreshes = Refreshes("check-get-needed");
  ASSERT_EQ(refreshes.size(), before + 1);
  EXPECT_EQ(refreshes[before].outcome, "invalid_grant");
}
