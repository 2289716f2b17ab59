// The accounts dialog: every button changes the account list at once; OK saves the selected account;
// the close box drops what was typed since.
#include <winsock2.h>

#include "config_dialog_fixture.h"
#include "silent_server.h"
#include "test_servers.h"

using namespace dialog_driver;

namespace {

// A mailbox of the shared Dovecot that only these tests use.
constexpr char kUser[] = "scratch8";

class AccountsDialog : public ConfigDialogTest {
 protected:
  // Accounts "A", "B", "C" on hosts a, b, c.
  dockhost::DockletSlot* AddThreeAccounts() {
    SettingsValues values = {{"AccountsCount", "3"}};
    int n = 1;
    for (const char* name : {"A", "B", "C"}) {
      std::string host(1, static_cast<char>(name[0] - 'A' + 'a'));
      for (auto& kv : AccountKeys(n, name, host + ".invalid", 110 + n, "user" + host, "pw" + host))
        values.push_back(kv);
      ++n;
    }
    return AddWithSettings(values);
  }
  static std::vector<std::string> Names(const DockletInstance& instance) {
    std::vector<std::string> names;
    for (const MailAccount& account : instance.accounts) names.push_back(account.name);
    return names;
  }
  static std::vector<std::string> Fields(HWND dialog) {
    return {Text(dialog, IDC_ACCOUNT_NAME), Text(dialog, IDC_ACCOUNT_HOST), Text(dialog, IDC_ACCOUNT_USERNAME),
            Text(dialog, IDC_ACCOUNT_PASSWORD), Text(dialog, IDC_ACCOUNT_PORT)};
  }
  using Strings = std::vector<std::string>;
};

TEST_F(AccountsDialog, WithNoAccountsSaveAndDeleteDoNothingAndOkOnlyCloses) {
  auto* slot = AddWithSettings({});
  Open(slot, Entry::kAccounts, [&](HWND dialog) {
    EXPECT_TRUE(ListItems(dialog, IDC_ACCOUNT_LIST).empty());
    EXPECT_EQ(Fields(dialog), Strings(5, ""));
    SetText(dialog, IDC_ACCOUNT_NAME, "typed");
    Click(dialog, IDC_ACCOUNT_SAVE);
    Click(dialog, IDC_ACCOUNT_DELETE);
    EXPECT_TRUE(ListItems(dialog, IDC_ACCOUNT_LIST).empty());
    Click(dialog, IDOK);
    EXPECT_TRUE(WaitUntilGone(dialog));
  });
  EXPECT_TRUE(InstanceOf(slot).accounts.empty());
}

TEST_F(AccountsDialog, SelectingShowsTheAccountAndAddNewAppendsWithoutTouchingSelectionOrFields) {
  auto* slot = AddThreeAccounts();
  DockletInstance& instance = InstanceOf(slot);
  instance.accounts[1].port = -1;  // as a settings file may hold it
  Open(slot, Entry::kAccounts, [&](HWND dialog) {
    EXPECT_EQ(ListItems(dialog, IDC_ACCOUNT_LIST), Strings({"A", "B", "C"}));
    EXPECT_EQ(ListSelection(dialog, IDC_ACCOUNT_LIST), -1);
    ClickListItem(dialog, IDC_ACCOUNT_LIST, 1);
    EXPECT_EQ(Fields(dialog), Strings({"B", "b.invalid", "userb", "pwb", "4294967295"}));
    Click(dialog, IDC_ACCOUNT_ADD);
    Click(dialog, IDC_ACCOUNT_ADD);
    EXPECT_EQ(ListItems(dialog, IDC_ACCOUNT_LIST), Strings({"A", "B", "C", "New e-mailaccount", "New e-mailaccount"}));
    EXPECT_EQ(ListSelection(dialog, IDC_ACCOUNT_LIST), 1);
    EXPECT_EQ(Text(dialog, IDC_ACCOUNT_NAME), "B");
    CloseBox(dialog);
    EXPECT_TRUE(WaitUntilGone(dialog));
  });
  ASSERT_EQ(Names(instance), Strings({"A", "B", "C", "New e-mailaccount", "New e-mailaccount"}));
  for (size_t i : {3u, 4u}) {
    EXPECT_EQ(instance.accounts[i].port, 110);
    EXPECT_STREQ(instance.accounts[i].host, "");
    EXPECT_EQ(instance.accounts[i].messageCount, 0);
  }
  EXPECT_NE(instance.accounts[3].accountId, instance.accounts[4].accountId);
  EXPECT_EQ(instance.accounts[1].port, -1) << "showing an account changes nothing";
}

TEST_F(AccountsDialog, SaveCurrentReplacesTheEntryInPlaceAndClearsTheSelection) {
  auto* slot = AddThreeAccounts();
  DockletInstance& instance = InstanceOf(slot);
  const uint32_t idOfB = instance.accounts[1].accountId;
  Open(slot, Entry::kAccounts, [&](HWND dialog) {
    ClickListItem(dialog, IDC_ACCOUNT_LIST, 1);
    SetText(dialog, IDC_ACCOUNT_NAME, "Bee");
    SetText(dialog, IDC_ACCOUNT_HOST, "bee.invalid");
    SetText(dialog, IDC_ACCOUNT_PORT, "995");
    Click(dialog, IDC_ACCOUNT_SAVE);
    EXPECT_EQ(ListItems(dialog, IDC_ACCOUNT_LIST), Strings({"A", "Bee", "C"}));
    EXPECT_EQ(ListSelection(dialog, IDC_ACCOUNT_LIST), -1);
    EXPECT_EQ(Text(dialog, IDC_ACCOUNT_NAME), "Bee") << "the fields keep their text";
    // With nothing selected OK saves nothing.
    SetText(dialog, IDC_ACCOUNT_NAME, "typed after saving");
    Click(dialog, IDOK);
    EXPECT_TRUE(WaitUntilGone(dialog));
  });
  EXPECT_EQ(Names(instance), Strings({"A", "Bee", "C"}));
  EXPECT_STREQ(instance.accounts[1].host, "bee.invalid");
  EXPECT_EQ(instance.accounts[1].port, 995);
  EXPECT_EQ(instance.accounts[1].accountId, idOfB) << "the same account, edited";
}

TEST_F(AccountsDialog, DeleteCurrentOfTheFirstLeavesTheFieldsShowingItAndSaveThenDoesNothing) {
  auto* slot = AddThreeAccounts();
  DockletInstance& instance = InstanceOf(slot);
  Open(slot, Entry::kAccounts, [&](HWND dialog) {
    ClickListItem(dialog, IDC_ACCOUNT_LIST, 0);
    Click(dialog, IDC_ACCOUNT_DELETE);
    EXPECT_EQ(ListItems(dialog, IDC_ACCOUNT_LIST), Strings({"B", "C"}));
    EXPECT_EQ(ListSelection(dialog, IDC_ACCOUNT_LIST), -1);
    EXPECT_EQ(Fields(dialog), Strings({"A", "a.invalid", "usera", "pwa", "111"}));
    Click(dialog, IDC_ACCOUNT_SAVE);
    EXPECT_EQ(ListItems(dialog, IDC_ACCOUNT_LIST), Strings({"B", "C"}));
    CloseBox(dialog);
  });
  EXPECT_EQ(Names(instance), Strings({"B", "C"}));
  EXPECT_STREQ(instance.accounts[0].host, "b.invalid");
}

TEST_F(AccountsDialog, OkSavesTheSelectedAccountCuttingLongTextAndReadingAnEmptyPortAsZero) {
  auto* slot = AddThreeAccounts();
  DockletInstance& instance = InstanceOf(slot);
  const std::string longName(2000, 'n');
  Open(slot, Entry::kAccounts, [&](HWND dialog) {
    ClickListItem(dialog, IDC_ACCOUNT_LIST, 2);
    SetText(dialog, IDC_ACCOUNT_NAME, longName);
    SetText(dialog, IDC_ACCOUNT_PASSWORD, "new secret");
    SetText(dialog, IDC_ACCOUNT_PORT, "");
    Click(dialog, IDOK);
    EXPECT_TRUE(WaitUntilGone(dialog));
  });
  const std::string stored = instance.accounts[2].name;
  EXPECT_EQ(stored.size(), 1023u);
  EXPECT_TRUE(stored == longName.substr(0, 1023)) << "the first 1023 characters";
  EXPECT_STREQ(instance.accounts[2].password, "new secret");
  EXPECT_EQ(instance.accounts[2].port, 0);
}

TEST_F(AccountsDialog, EscapeLeavesItOpenAndTheCloseBoxDropsTheTypedFields) {
  auto* slot = AddThreeAccounts();
  DockletInstance& instance = InstanceOf(slot);
  Open(slot, Entry::kAccounts, [&](HWND dialog) {
    ClickListItem(dialog, IDC_ACCOUNT_LIST, 0);
    SetText(dialog, IDC_ACCOUNT_NAME, "typed");
    PressKey(dialog, VK_ESCAPE);
    EXPECT_TRUE(IsWindowVisible(dialog)) << "Escape does not close";
    CloseBox(dialog);
    EXPECT_TRUE(WaitUntilGone(dialog));
  });
  EXPECT_EQ(Names(instance), Strings({"A", "B", "C"}));
}

TEST_F(AccountsDialog, AnAddedAccountIsWrittenByTheNextSave) {
  auto* slot = AddThreeAccounts();
  Open(slot, Entry::kAccounts, [&](HWND dialog) {
    Click(dialog, IDC_ACCOUNT_ADD);
    CloseBox(dialog);
  });
  slot->Save(settingsFile_.c_str(), "Docklet");
  auto read = [&](const char* key) {
    char value[256] = {};
    GetPrivateProfileStringA("Docklet", key, "(missing)", value, sizeof value, settingsFile_.c_str());
    return std::string(value);
  };
  EXPECT_EQ(read("AccountsCount"), "4");
  EXPECT_EQ(read("MailName4"), "New e-mailaccount");
  EXPECT_EQ(read("MailServer4"), "");
  EXPECT_EQ(read("MailPort4"), "110");
  EXPECT_EQ(read("MailName3"), "C");
}

// The worker asks the servers with copies of the accounts; an account deleted in the dialog while its
// server is being asked gets nothing of that check, and the others get their answers.
TEST_F(AccountsDialog, AnAccountDeletedWhileItsServerIsAskedGetsNoAnswer) {
  test_servers::Servers servers;
  servers.ClearMailbox(kUser);
  for (int i = 0; i < 2; ++i)
    servers.Deliver(kUser, test_servers::SimpleMessage("Ann <ann@example.org>", "Note " + std::to_string(i), "Hi\r\n"));
  SilentServer slow;
  SettingsValues values = {{"AccountsCount", "2"}, {"Animation", "0"}};
  for (auto& kv : AccountKeys(1, "Slow", "127.0.0.1", slow.Port())) values.push_back(kv);
  for (auto& kv : AccountKeys(2, "Kept", servers.Get("dovecot_host"), servers.Port("dovecot_port"), kUser,
                              servers.Get("scratch_password")))
    values.push_back(kv);
  auto* slot = AddWithSettings(values);
  DockletInstance& instance = InstanceOf(slot);
  ASSERT_TRUE(dock_->PumpUntil([&] { return slow.Connections() == 1; }, 5000));

  Open(slot, Entry::kAccounts, [&](HWND dialog) {
    ClickListItem(dialog, IDC_ACCOUNT_LIST, 0);
    Click(dialog, IDC_ACCOUNT_DELETE);
    // The deleted account's server fails now; the check goes on with the other account.
    slow.HangUp();
    Click(dialog, IDOK);
  });
  ASSERT_TRUE(dock_->PumpUntil([&] { return instance.worker == nullptr; }, 20000));
  ASSERT_EQ(instance.accounts.size(), 1u);
  EXPECT_STREQ(instance.accounts[0].name, "Kept");
  EXPECT_EQ(instance.accounts[0].messageCount, 2);
  EXPECT_EQ(Labels(slot).back(), "2 new e-mails") << "the deleted account's failure is not reported";
}

}  // namespace
