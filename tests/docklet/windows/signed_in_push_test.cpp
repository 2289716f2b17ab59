// Push for a signed-in IMAP account end to end: the real docklet in the stand-in dock watches the
// sign-in Dovecot (whose oauth2 passdb asks the test authorization server about every token) with the
// account's access token. The minute check is switched off after the first check, so whatever changes
// the label afterwards came through the watch. A proxy in front of the server drops the watch's
// connection as a server that went away would. The first refresh token comes from a real sign-in (the
// test browser plays the user).
#include <winsock2.h>

#include <gtest/gtest.h>

#include <ctime>
#include <string>
#include <vector>

#include "dialog_driver.h"
#include "dock_fixture.h"
#include "dpapi_protector.h"
#include "password_codec.h"
#include "previewer_get.h"
#include "resource_ids.h"
#include "settings_section.h"
#include "sign_in_flow.h"
#include "signin_test_support.h"
#include "switchable_proxy.h"
#include "watch_set.h"
#include "win_resources.h"

using namespace signin_test;

namespace {

// The sign-in Dovecot's mailbox only this executable changes.
constexpr char kUser[] = "oauth18@example.org";
constexpr char kClient[] = "push-signed-in";
constexpr char kChecking[] = "Checking for new e-mails...";
// Generous: the watch itself takes about a second; the minute check is off.
constexpr DWORD kPushWait = 10000;

class SignedInPush : public WithTestBrowser<DockFixture> {
 protected:
  void SetUp() override {
    DockFixture::SetUp();
    settings_ = test_paths::NewTempFolder("signed-in-push") + "settings.ini";
  }
  void TearDown() override {
    for (const std::string& file : delivered_) DeleteFileA(test_servers::NativePath(file).c_str());
    DockFixture::TearDown();
  }

  // A real sign-in of kUser: its refresh token.
  static std::string SignIn(const std::string& clientId = kClient) {
    signin::SignInAccount account = TestAccount(clientId, kUser);
    Browser::Next("follow");
    const win::UniqueHandle cancel(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    const signin::SignInResult result = signin::RunSignIn(account, cancel.get(), 20000);
    EXPECT_EQ(result.outcome, signin::SignInResult::Outcome::kSignedIn) << result.problem;
    return result.refreshToken;
  }

  // A docklet with the signed-in account on `port`, once its first check has ended, its minute check
  // switched off.
  dockhost::DockletSlot* DockletWith(int port, const std::string& refreshToken, const std::string& clientId = kClient) {
    DpapiProtector protector;
    SettingsValues values = {{"AccountsCount", "1"}, {"Animation", "0"}, {"Attention", "0"}};
    const SettingsValues account =
        AccountKeys(1, "Work", "imaps://" + Env().Get("oauth_host"), port, kUser, "password-before-sign-in");
    values.insert(values.end(), account.begin(), account.end());
    values.push_back({"MailSignInIssuer1", Env().Get("provider_issuer")});
    values.push_back({"MailSignInClientId1", clientId});
    values.push_back({"MailSignInToken1", EncodeStoredPassword(refreshToken, protector)});
    WriteSettingsSection(settings_, "Docklet", values);
    dockhost::DockletSlot* slot = AddDocklet(settings_.c_str(), "Docklet");
    EXPECT_TRUE(WaitForLabels(slot, 2)) << "the first check did not end";
    KillTimer(slot->Window(), kCheckTimerId);
    return slot;
  }

  void Deliver(const std::string& subject) {
    delivered_.push_back(test_servers::Servers::DeliverInto(
        Env().Path("oauth_mail_root") + "/" + kUser + "/Maildir",
        test_servers::SimpleMessage("Ann Lee <ann@example.org>", subject, "Hi\r\n")));
  }

  static int WatchOf(dockhost::DockletSlot* slot) {
    const WatchSet* watches = InstanceOf(slot).watches.get();
    return watches && !watches->Entries().empty() ? watches->Entries()[0].watch : 0;
  }
  static int StatusOf(dockhost::DockletSlot* slot) {
    return InstanceOf(slot).mailLibrary.watchStatus(WatchOf(slot), nullptr, 0);
  }
  // Pumps until the account's watch pushes and the checks it asked for have ended.
  bool WaitPushing(dockhost::DockletSlot* slot) {
    const bool pushing =
        dock_->PumpUntil([&] { return WatchOf(slot) && StatusOf(slot) == mail_library_api::kWatchPushing; }, 20000);
    dock_->PumpFor(200);  // the watch's own message about it
    return pushing &&
           dock_->PumpUntil(
               [&] { return InstanceOf(slot).worker == nullptr && InstanceOf(slot).pendingChecks.empty(); }, 20000);
  }
  bool WaitForLabel(dockhost::DockletSlot* slot, const std::string& label, DWORD timeout = kPushWait) {
    return dock_->PumpUntil([&] { return !Labels(slot).empty() && Labels(slot).back() == label; }, timeout);
  }
  static std::string CountLabel(int count) { return std::to_string(count) + " new e-mails"; }
  size_t Count(dockhost::DockletSlot* slot, const std::string& label, size_t from) const {
    size_t n = 0;
    const std::vector<std::string> all = Labels(slot);
    for (size_t i = from; i < all.size(); ++i) n += all[i] == label;
    return n;
  }
  // What the provider logged about the client since it was last configured.
  static int Refreshes() {
    int n = 0;
    for (const auto& entry : ProviderLog(kClient))
      n += entry.String("path") == "/token" && entry.String("grant_type") == "refresh_token" &&
           entry.String("outcome") == "issued";
    return n;
  }

  std::string settings_;
  std::vector<std::string> delivered_;
};

}  // namespace

TEST_F(SignedInPush, NewMailReachesTheLabelAtOnceAndPushComesBackAfterTheTokenWasRefused) {
  ConfigureClient(kClient, std::string(R"({"user": ")") + kUser + "\"}");
  const std::string refreshToken = SignIn();
  ASSERT_FALSE(refreshToken.empty());
  SwitchableProxy proxy(Env().Port("oauth_imaps_port"));
  dockhost::DockletSlot* slot = DockletWith(proxy.Port(), refreshToken);
  int count = InstanceOf(slot).accounts.at(0).messageCount;
  ASSERT_GE(count, 3);
  ASSERT_EQ(Labels(slot).back(), CountLabel(count));
  ASSERT_TRUE(WaitPushing(slot)) << "the signed-in account is not watched";
  const int watch = WatchOf(slot);
  EXPECT_EQ(Refreshes(), 1) << "the watch started with the first check's token";

  size_t labels = Labels(slot).size();
  const DWORD delivered = GetTickCount();
  Deliver("Pushed to a signed-in account");
  ASSERT_TRUE(WaitForLabel(slot, CountLabel(++count))) << "the watch did not announce the delivery";
  const int deliveryToLabel = static_cast<int>(GetTickCount() - delivered);
  RecordProperty("delivery_to_label_ms", deliveryToLabel);
  std::printf("delivery to label, signed-in account: %d ms\n", deliveryToLabel);
  EXPECT_EQ(Count(slot, kChecking, labels), 0u) << "a full check ran: the label came from no watch";

  // The provider ends every token issued so far (the IDLE session stays logged in), and the watch's
  // connection goes: its reconnect is refused, the check that follows refreshes the token, and the
  // watch reconnects with the new one.
  ConfigureClient(kClient, std::string(R"({"user": ")") + kUser + R"(", "expire_before": )" +
                               std::to_string(std::time(nullptr) + 1) + "}");
  Sleep(1200);
  ASSERT_EQ(StatusOf(slot), mail_library_api::kWatchPushing);
  proxy.SetUp(false);
  proxy.DropConnections();
  proxy.SetUp(true);
  ASSERT_TRUE(dock_->PumpUntil([&] { return Refreshes() == 1 && Introspections(kClient, "active") >= 3; }, 30000))
      << "no refresh after the refusal";
  ASSERT_TRUE(WaitPushing(slot)) << "push did not come back";
  EXPECT_EQ(WatchOf(slot), watch) << "a new token is handed to the watch, not a new watch";
  // Refused: the watch's reconnect and the check's first try, and nothing more. One refresh. Let in
  // with the new token: the retried check, the watch's reconnect and the checks its pushing again
  // asked for (a reconnect posts a change and a status, which may come as one check or two).
  EXPECT_EQ(Introspections(kClient, "expired"), 2);
  EXPECT_EQ(Refreshes(), 1);
  EXPECT_GE(Introspections(kClient, "active"), 3);
  EXPECT_EQ(Labels(slot).back(), CountLabel(count)) << "the sign-in was refused nowhere in the label";
  EXPECT_FALSE(InstanceOf(slot).accounts.at(0).lastCheckFailed);

  labels = Labels(slot).size();
  Deliver("Pushed again");
  EXPECT_TRUE(WaitForLabel(slot, CountLabel(++count))) << "push did not come back";
  EXPECT_EQ(Count(slot, kChecking, labels), 0u);
  dock_->RemoveDocklet(slot);  // its connection ends before the proxy does
}

TEST_F(SignedInPush, AnAccessTokenThePreviewerRefreshedGoesToTheWatchAtOnce) {
  // Every use refreshes (the token is due at once): the Get of the previewer gets a token of its own.
  constexpr char kGetClient[] = "push-signed-in-get";
  ConfigureClient(kGetClient, std::string(R"({"user": ")") + kUser + R"(", "access_lifetime": 30})");
  const std::string refreshToken = SignIn(kGetClient);
  ASSERT_FALSE(refreshToken.empty());
  dockhost::DockletSlot* slot = DockletWith(Env().Port("oauth_imaps_port"), refreshToken, kGetClient);
  ASSERT_TRUE(WaitPushing(slot));
  const int watch = WatchOf(slot);
  const std::string handedBefore = InstanceOf(slot).watches->Entries()[0].login.secret;
  ASSERT_EQ(handedBefore, InstanceOf(slot).accounts.at(0).accessToken);

  const std::string text = GetThroughPreviewer(slot, "");
  EXPECT_FALSE(text.empty()) << "the Get failed";
  const MailAccount& account = InstanceOf(slot).accounts.at(0);
  ASSERT_FALSE(account.accessToken.empty());
  EXPECT_NE(account.accessToken, handedBefore) << "the Get refreshed no token";
  // Handed over without waiting for a check, and to the same watch, which goes on pushing.
  EXPECT_EQ(InstanceOf(slot).watches->Entries()[0].login.secret, account.accessToken);
  EXPECT_EQ(WatchOf(slot), watch);
  EXPECT_EQ(StatusOf(slot), mail_library_api::kWatchPushing);
  dock_->RemoveDocklet(slot);
}
