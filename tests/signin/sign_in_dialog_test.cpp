// The accounts dialog's "Sign in..." driven like a user, with the real docklet in the stand-in dock and
// Wine's browser replaced by one that plays the user: a sign-in marks the account signed in; a refused
// one, or closing the dialog meanwhile, changes nothing and leaves no listener behind.
#include "config_dialog_fixture.h"
#include "dock_thread_action.h"
#include "menu_driver.h"
#include "signin_test_support.h"
#include "watch_set.h"

using dialog_driver::WaitUntilGone;
using namespace signin_test;

namespace {

constexpr char kPlaceholder[] = "(signed in)";

class SignInDialog : public WithTestBrowser<ConfigDialogTest> {
 protected:
  // One account on the sign-in Dovecot, registered with the test authorization server as CLIENT.
  dockhost::DockletSlot* AddAccountOf(const std::string& client, const std::string& user) {
    SettingsValues values = {{"AccountsCount", "1"}};
    for (auto& kv :
         AccountKeys(1, "Signed", "imaps://" + Env().Get("oauth_host"), Env().Port("oauth_imaps_port"), user))
      values.push_back(kv);
    values.push_back({"MailSignInIssuer1", Env().Get("provider_issuer")});
    values.push_back({"MailSignInClientId1", client});
    return AddWithSettings(values);
  }

  static bool WaitForStatus(const Dialog& dialog, const std::string& text, DWORD timeout = 30000) {
    return dialog_driver::WaitFor([&] { return dialog.Text(IDC_ACCOUNT_SIGN_IN_STATUS) == text; }, timeout);
  }
  static bool StatusBegins(const Dialog& dialog, const std::string& text, DWORD timeout = 30000) {
    return dialog_driver::WaitFor([&] { return dialog.Text(IDC_ACCOUNT_SIGN_IN_STATUS).rfind(text, 0) == 0; }, timeout);
  }
};

}  // namespace

TEST_F(SignInDialog, SignInMarksTheAccountSignedInAndItStaysSoAfterSaving) {
  ConfigureClient("dialog-good", R"({"user": "oauth4@example.org"})");
  Browser::Next("follow");
  auto* slot = AddAccountOf("dialog-good", "oauth4@example.org");
  Open(slot, Entry::kAccounts, [&](const Dialog& dialog) {
    dialog.SelectListItem(IDC_ACCOUNT_LIST, 0);
    EXPECT_EQ(dialog.Text(IDC_ACCOUNT_SIGN_IN_STATUS), "");
    ASSERT_TRUE(dialog.Click(IDC_ACCOUNT_SIGN_IN));
    EXPECT_TRUE(WaitForStatus(dialog, "Signed in.")) << dialog.Text(IDC_ACCOUNT_SIGN_IN_STATUS);
    // The password field shows a masked placeholder, which is never taken for the password.
    EXPECT_EQ(dialog.Text(IDC_ACCOUNT_PASSWORD), kPlaceholder);
    EXPECT_TRUE(dialog.Style(IDC_ACCOUNT_PASSWORD) & ES_PASSWORD);
    EXPECT_TRUE(dialog.Style(IDC_ACCOUNT_PASSWORD) & ES_READONLY);
    EXPECT_TRUE(dialog.Enabled(IDC_ACCOUNT_SIGN_IN));
    dialog.Click(IDC_ACCOUNT_SAVE);
    dialog.Click(IDOK);
    EXPECT_TRUE(WaitUntilGone(dialog.Window()));
  });
  const MailAccount& account = InstanceOf(slot).accounts.at(0);
  EXPECT_TRUE(account.SignedIn());
  EXPECT_STREQ(account.password, "");
  EXPECT_NE(Browser::WaitForLog().find("\"listener_status\": 200"), std::string::npos);

  const std::string saved = folder_ + "saved.ini";
  slot->Save(saved.c_str(), "Docklet");
  EXPECT_EQ(ReadWhole(saved).find(account.refreshToken), std::string::npos);
  const DockletInstance& read = InstanceOf(AddDocklet(saved.c_str(), "Docklet"));
  ASSERT_EQ(read.accounts.size(), 1u);
  EXPECT_TRUE(read.accounts[0].SignedIn());
  EXPECT_EQ(read.accounts[0].refreshToken, account.refreshToken);
}

TEST_F(SignInDialog, TheFirstCheckAfterASignInUsesTheAccessTokenThatCameWithIt) {
  ConfigureClient("dialog-handover", R"({"user": "oauth4@example.org"})");
  Browser::Next("follow");
  auto* slot = AddAccountOf("dialog-handover", "oauth4@example.org");
  WaitForCheckEnd(slot);  // the check at creation, still without a sign-in
  // Watched with the token from the sign-in on, while the dialog is still open.
  int watchAfterSignIn = 0;
  DockThreadAction readWatch{[&] {
    const WatchSet* watches = InstanceOf(slot).watches.get();
    if (watches && watches->Entries().size() == 1 && watches->Entries()[0].login.signedIn)
      watchAfterSignIn = watches->Entries()[0].watch;
  }};
  Open(slot, Entry::kAccounts, [&](const Dialog& dialog) {
    dialog.SelectListItem(IDC_ACCOUNT_LIST, 0);
    ASSERT_TRUE(dialog.Click(IDC_ACCOUNT_SIGN_IN));
    EXPECT_TRUE(WaitForStatus(dialog, "Signed in.")) << dialog.Text(IDC_ACCOUNT_SIGN_IN_STATUS);
    readWatch.RunOnDockThread();
    EXPECT_NE(watchAfterSignIn, 0);
    dialog.Click(IDOK);
    EXPECT_TRUE(WaitUntilGone(dialog.Window()));
  });
  const MailAccount& account = InstanceOf(slot).accounts.at(0);
  ASSERT_TRUE(account.SignedIn());
  ASSERT_FALSE(account.accessToken.empty());
  // Never stored: a save writes the refresh token, protected, and nothing of the access token.
  const std::string saved = folder_ + "handover.ini";
  slot->Save(saved.c_str(), "Docklet");
  EXPECT_EQ(ReadWhole(saved).find(account.accessToken), std::string::npos);

  Tick(slot, kCheckTimerId);
  WaitForCheckEnd(slot);
  EXPECT_EQ(account.messageCount, 3);
  EXPECT_FALSE(account.lastCheckFailed) << Labels(slot).back();
  // The provider issued the tokens once, for the sign-in, and was asked for none since; Dovecot had
  // it look at the access token at each login (the check's, and the account's watch's, which started
  // with the sign-in), and it was always found good.
  int refreshes = 0, exchanges = 0, goodTokens = 0, otherTokens = 0;
  for (const auto& entry : ProviderLog("dialog-handover")) {
    if (entry.String("path") == "/token") {
      refreshes += entry.String("grant_type") == "refresh_token";
      exchanges += entry.String("grant_type") == "authorization_code";
    } else if (entry.String("path") == "/introspect") {
      (entry.String("outcome") == "active" ? goodTokens : otherTokens) += 1;
    }
  }
  EXPECT_EQ(refreshes, 0);
  EXPECT_EQ(exchanges, 1);
  EXPECT_GE(goodTokens, 1);
  EXPECT_EQ(otherTokens, 0);
}

TEST_F(SignInDialog, ARefusedSignInChangesNothing) {
  for (const char* settings : {R"({"iss": "wrong"})", R"({"authorize_error": "access_denied"})"}) {
    ConfigureClient("dialog-refused", settings);
    Browser::Next("follow");
    auto* slot = AddAccountOf("dialog-refused", "oauth4@example.org");
    Open(slot, Entry::kAccounts, [&](const Dialog& dialog) {
      dialog.SelectListItem(IDC_ACCOUNT_LIST, 0);
      ASSERT_TRUE(dialog.Click(IDC_ACCOUNT_SIGN_IN));
      EXPECT_TRUE(StatusBegins(dialog, "Sign-in refused: ")) << dialog.Text(IDC_ACCOUNT_SIGN_IN_STATUS);
      EXPECT_EQ(dialog.Text(IDC_ACCOUNT_PASSWORD), "");
      EXPECT_FALSE(dialog.Style(IDC_ACCOUNT_PASSWORD) & ES_READONLY);
      dialog.Click(IDOK);
      EXPECT_TRUE(WaitUntilGone(dialog.Window()));
    });
    EXPECT_FALSE(InstanceOf(slot).accounts.at(0).SignedIn()) << settings;
  }
}

TEST_F(SignInDialog, ClosingTheDialogDuringSignInCancelsItAndClosesTheListener) {
  ConfigureClient("dialog-close", "{}");
  Browser::Next("record");
  auto* slot = AddAccountOf("dialog-close", "oauth4@example.org");
  int port = 0;
  Open(slot, Entry::kAccounts, [&](const Dialog& dialog) {
    dialog.SelectListItem(IDC_ACCOUNT_LIST, 0);
    ASSERT_TRUE(dialog.Click(IDC_ACCOUNT_SIGN_IN));
    const std::string seen = Browser::WaitForLog();
    port = RedirectPort(seen);
    EXPECT_TRUE(Listening(port));
    // Meanwhile the dialog is responsive, the button disabled while the sign-in waits.
    EXPECT_EQ(dialog.Text(IDC_ACCOUNT_SIGN_IN_STATUS), "Waiting for the sign-in in the browser...");
    EXPECT_FALSE(dialog.Enabled(IDC_ACCOUNT_SIGN_IN));
    dialog.SetText(IDC_ACCOUNT_NAME, "typed meanwhile");
    EXPECT_EQ(dialog.Text(IDC_ACCOUNT_NAME), "typed meanwhile");
    dialog.Close();
    EXPECT_TRUE(WaitUntilGone(dialog.Window()));
  });
  ASSERT_NE(port, 0);
  EXPECT_TRUE(dialog_driver::WaitFor([&] { return !Listening(port); }, 5000));
  const MailAccount& account = InstanceOf(slot).accounts.at(0);
  EXPECT_FALSE(account.SignedIn());
  EXPECT_STREQ(account.name, "Signed");
  for (const auto& entry : ProviderLog("dialog-close")) EXPECT_NE(entry.String("outcome"), "issued");
}

TEST_F(SignInDialog, WithoutAnAccountOrARegistrationItSaysWhatIsMissing) {
  SettingsValues values = {{"AccountsCount", "1"}};
  for (auto& kv : AccountKeys(1, "Unregistered", "imaps://" + Env().Get("oauth_host"), Env().Port("oauth_imaps_port"),
                              "oauth5@example.org", "pw"))
    values.push_back(kv);
  auto* slot = AddWithSettings(values);
  Browser::Next("follow");
  Open(slot, Entry::kAccounts, [&](const Dialog& dialog) {
    ASSERT_TRUE(dialog.Click(IDC_ACCOUNT_SIGN_IN));
    EXPECT_TRUE(WaitForStatus(dialog, "Choose the account to sign in first."));
    dialog.SelectListItem(IDC_ACCOUNT_LIST, 0);
    EXPECT_EQ(dialog.Text(IDC_ACCOUNT_SIGN_IN_STATUS), "");
    ASSERT_TRUE(dialog.Click(IDC_ACCOUNT_SIGN_IN));
    EXPECT_TRUE(WaitForStatus(dialog, "Sign-in failed: no application (client) registration is set for sign-in."))
        << dialog.Text(IDC_ACCOUNT_SIGN_IN_STATUS);
    EXPECT_EQ(dialog.Text(IDC_ACCOUNT_PASSWORD), "pw");  // a password account as before
    dialog.Click(IDOK);
    EXPECT_TRUE(WaitUntilGone(dialog.Window()));
  });
  const MailAccount& account = InstanceOf(slot).accounts.at(0);
  EXPECT_FALSE(account.SignedIn());
  EXPECT_STREQ(account.password, "pw");
  EXPECT_EQ(Browser::WaitForLog(1), "");  // no browser was opened
}

TEST_F(SignInDialog, TheDockletDestroyedDuringSignInLeavesNoListener) {
  // The worker waits for the browser when the dock destroys the docklet and releases the module: the
  // dialog ends, its end cancels the sign-in, and the listener closes; nothing is left running.
  ConfigureClient("dialog-unload", "{}");
  Browser::Next("record");
  dockhost::DockletSlot* slot = AddAccountOf("dialog-unload", "oauth6@example.org");
  WaitForCheckEnd(slot);
  DockThreadAction destroyAndUnload{[&] { RemoveDockletAndUnloadModule(slot); }};
  dockhost::DockletSlot* clicked = slot;
  int port = 0;
  DriverThread driver([&] {
    dialog_driver::MenuDriver menu;
    ASSERT_TRUE(menu.WaitOpen());
    ASSERT_TRUE(menu.Choose(InfoOf(Entry::kAccounts).menuPath));
    Dialog dialog = dialog_driver::WaitForDialog(InfoOf(Entry::kAccounts).caption);
    ASSERT_TRUE(dialog);
    dialog.SelectListItem(IDC_ACCOUNT_LIST, 0);
    ASSERT_TRUE(dialog.Click(IDC_ACCOUNT_SIGN_IN));
    port = RedirectPort(Browser::WaitForLog());
    EXPECT_TRUE(Listening(port));
    destroyAndUnload.RunOnDockThread();
    EXPECT_TRUE(WaitUntilGone(dialog.Window())) << "the dialog outlived its docklet";
  });
  dock_->PumpFor(20);
  EXPECT_EQ(clicked->RightClick(), TRUE);
  driver.Join();
  EXPECT_EQ(slot, nullptr) << "the dock did not get to destroy the docklet";
  ASSERT_NE(port, 0);
  EXPECT_TRUE(dialog_driver::WaitFor([&] { return !Listening(port); }, 5000));
  dock_->PumpFor(500);
}
