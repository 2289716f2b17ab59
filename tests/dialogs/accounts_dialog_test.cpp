// The accounts dialog: every button changes the account list at once; OK saves the selected account;
// the close box drops what was typed since.
#include <winsock2.h>

#include "config_dialog_fixture.h"
#include "dovecot_account_keys.h"
#include "message_lines.h"
#include "silent_server.h"
#include "test_servers.h"

using dialog_driver::WaitUntilGone;

namespace {

// A mailbox of the shared Dovecot that only these tests use.
constexpr char kUser[] = "scratch8";

// Each test here follows one path: fill a settings section, let Open run the callback against the
// real dialog from a second thread, then look at the docklet's own account vector once Open has
// returned. Checks inside the callback cover what the user sees; checks after it cover what was
// stored.
class AccountsDialog : public ConfigDialogTest {
 protected:
  // Accounts "A", "B", "C" on hosts a, b, c.
  dockhost::DockletSlot* AddThreeAccounts() {
    // The count is written by hand, so it must be changed together with the list of names below;
    // the account keys themselves are numbered from 1 by n.
    SettingsValues values = {{"AccountsCount", "3"}};
    int n = 1;
    for (const char* name : {"A", "B", "C"}) {
      // The host letter is the name in lower case: "B" gives 'B' - 'A' + 'a' = 'b'. With n at 2
      // the second account becomes host b.invalid, port 112, user "userb", password "pwb", values
      // the tests spell out. The .invalid domain is reserved, so no real server can answer for it.
      std::string host(1, static_cast<char>(name[0] - 'A' + 'a'));
      for (auto& kv : AccountKeys(n, name, host + ".invalid", 110 + n, "user" + host, "pw" + host))
        values.push_back(kv);
      ++n;
    }
    return AddWithSettings(values);
  }
  // The names come in vector order, which the tests expect to equal the order of the list box, so
  // a list index can be used as an index into instance.accounts.
  static std::vector<std::string> Names(const DockletInstance& instance) {
    std::vector<std::string> names;
    for (const MailAccount& account : instance.accounts) names.push_back(account.name);
    return names;
  }
  // The order name, host, user name, password, port is what every expected list of fields in these
  // tests relies on; a field added here also changes the five blanks expected of an empty dialog.
  static std::vector<std::string> Fields(const Dialog& dialog) {
    return {dialog.Text(IDC_ACCOUNT_NAME), dialog.Text(IDC_ACCOUNT_HOST), dialog.Text(IDC_ACCOUNT_USERNAME),
            dialog.Text(IDC_ACCOUNT_PASSWORD), dialog.Text(IDC_ACCOUNT_PORT)};
  }
  using Strings = std::vector<std::string>;
};

TEST_F(AccountsDialog, WithNoAccountsSaveAndDeleteDoNothingAndOkOnlyCloses) {
  auto* slot = AddWithSettings({});
  Open(slot, Entry::kAccounts, [&](const Dialog& dialog) {
    EXPECT_TRUE(dialog.ListItems(IDC_ACCOUNT_LIST).empty());
    EXPECT_EQ(Fields(dialog), Strings(5, ""));
    // Typing a name first makes the check mean something: Save then has text it could store, so an
    // empty list afterwards shows that the missing selection is what holds it back.
    dialog.SetText(IDC_ACCOUNT_NAME, "typed");
    dialog.Click(IDC_ACCOUNT_SAVE);
    dialog.Click(IDC_ACCOUNT_DELETE);
    EXPECT_TRUE(dialog.ListItems(IDC_ACCOUNT_LIST).empty());
    dialog.Click(IDOK);
    EXPECT_TRUE(WaitUntilGone(dialog.Window()));
  });
  // Read after the dialog has ended, so it also covers OK: the name still in the field must not
  // have become an account.
  EXPECT_TRUE(InstanceOf(slot).accounts.empty());
}

TEST_F(AccountsDialog, SelectingShowsTheAccountAndAddNewAppendsWithoutTouchingSelectionOrFields) {
  auto* slot = AddThreeAccounts();
  DockletInstance& instance = InstanceOf(slot);
  instance.accounts[1].port = -1;  // as a settings file may hold it
  Open(slot, Entry::kAccounts, [&](const Dialog& dialog) {
    EXPECT_EQ(dialog.ListItems(IDC_ACCOUNT_LIST), Strings({"A", "B", "C"}));
    EXPECT_EQ(dialog.ListSelection(IDC_ACCOUNT_LIST), -1);
    dialog.SelectListItem(IDC_ACCOUNT_LIST, 1);
    // The stored port of -1 is shown as an unsigned 32-bit number, 2^32 - 1 = 4294967295. The
    // other four fields are those AddThreeAccounts made for n = 2.
    EXPECT_EQ(Fields(dialog), Strings({"B", "b.invalid", "userb", "pwb", "4294967295"}));
    // Two clicks in a row show that equal names are allowed, and leave two new accounts whose ids
    // can be compared further down.
    dialog.Click(IDC_ACCOUNT_ADD);
    dialog.Click(IDC_ACCOUNT_ADD);
    EXPECT_EQ(dialog.ListItems(IDC_ACCOUNT_LIST), Strings({"A", "B", "C", "New e-mailaccount", "New e-mailaccount"}));
    EXPECT_EQ(dialog.ListSelection(IDC_ACCOUNT_LIST), 1);
    EXPECT_EQ(dialog.Text(IDC_ACCOUNT_NAME), "B");
    dialog.Close();
    EXPECT_TRUE(WaitUntilGone(dialog.Window()));
  });
  ASSERT_EQ(Names(instance), Strings({"A", "B", "C", "New e-mailaccount", "New e-mailaccount"}));
  // Indices 3 and 4 are the two added entries, behind A, B and C. They start with port 110, no
  // host and no messages.
  for (size_t i : {3u, 4u}) {
    EXPECT_EQ(instance.accounts[i].port, 110);
    EXPECT_STREQ(instance.accounts[i].host, "");
    EXPECT_EQ(instance.accounts[i].messageCount, 0);
  }
  // Both entries have the same name and the same defaults, so the id is what tells them apart.
  EXPECT_NE(instance.accounts[3].accountId, instance.accounts[4].accountId);
  EXPECT_EQ(instance.accounts[1].port, -1) << "showing an account changes nothing";
}

TEST_F(AccountsDialog, SaveCurrentReplacesTheEntryInPlaceAndClearsTheSelection) {
  auto* slot = AddThreeAccounts();
  DockletInstance& instance = InstanceOf(slot);
  // Taken before the dialog opens, because saving rewrites the entry; comparing afterwards shows
  // whether the account kept its identity or was swapped for a new one.
  const uint32_t idOfB = instance.accounts[1].accountId;
  Open(slot, Entry::kAccounts, [&](const Dialog& dialog) {
    dialog.SelectListItem(IDC_ACCOUNT_LIST, 1);
    dialog.SetText(IDC_ACCOUNT_NAME, "Bee");
    dialog.SetText(IDC_ACCOUNT_HOST, "bee.invalid");
    dialog.SetText(IDC_ACCOUNT_PORT, "995");
    dialog.Click(IDC_ACCOUNT_SAVE);
    EXPECT_EQ(dialog.ListItems(IDC_ACCOUNT_LIST), Strings({"A", "Bee", "C"}));
    EXPECT_EQ(dialog.ListSelection(IDC_ACCOUNT_LIST), -1);
    EXPECT_EQ(dialog.Text(IDC_ACCOUNT_NAME), "Bee") << "the fields keep their text";
    // With nothing selected OK saves nothing.
    dialog.SetText(IDC_ACCOUNT_NAME, "typed after saving");
    dialog.Click(IDOK);
    EXPECT_TRUE(WaitUntilGone(dialog.Window()));
  });
  EXPECT_EQ(Names(instance), Strings({"A", "Bee", "C"}));
  EXPECT_STREQ(instance.accounts[1].host, "bee.invalid");
  EXPECT_EQ(instance.accounts[1].port, 995);
  EXPECT_EQ(instance.accounts[1].accountId, idOfB) << "the same account, edited";
}

TEST_F(AccountsDialog, DeleteCurrentOfTheFirstLeavesTheFieldsShowingItAndSaveThenDoesNothing) {
  auto* slot = AddThreeAccounts();
  DockletInstance& instance = InstanceOf(slot);
  Open(slot, Entry::kAccounts, [&](const Dialog& dialog) {
    dialog.SelectListItem(IDC_ACCOUNT_LIST, 0);
    dialog.Click(IDC_ACCOUNT_DELETE);
    EXPECT_EQ(dialog.ListItems(IDC_ACCOUNT_LIST), Strings({"B", "C"}));
    EXPECT_EQ(dialog.ListSelection(IDC_ACCOUNT_LIST), -1);
    // The deleted account's text stays on screen (port 111 is 110 + 1) although nothing is
    // selected. This is the state the next click on Save has to cope with.
    EXPECT_EQ(Fields(dialog), Strings({"A", "a.invalid", "usera", "pwa", "111"}));
    dialog.Click(IDC_ACCOUNT_SAVE);
    // Had Save gone by the old index 0, the leftover fields would have overwritten B and the list
    // would read A, C.
    EXPECT_EQ(dialog.ListItems(IDC_ACCOUNT_LIST), Strings({"B", "C"}));
    dialog.Close();
  });
  EXPECT_EQ(Names(instance), Strings({"B", "C"}));
  // The host is checked as well as the names, to show that the whole entry moved up to index 0 and
  // not just its caption.
  EXPECT_STREQ(instance.accounts[0].host, "b.invalid");
}

TEST_F(AccountsDialog, OkSavesTheSelectedAccountCuttingLongTextAndReadingAnEmptyPortAsZero) {
  auto* slot = AddThreeAccounts();
  DockletInstance& instance = InstanceOf(slot);
  // Well over the 1023 characters that are kept, so the cut is certain to happen.
  const std::string longName(2000, 'n');
  Open(slot, Entry::kAccounts, [&](const Dialog& dialog) {
    dialog.SelectListItem(IDC_ACCOUNT_LIST, 2);
    dialog.SetText(IDC_ACCOUNT_NAME, longName);
    dialog.SetText(IDC_ACCOUNT_PASSWORD, "new secret");
    // The account had port 113 (110 + 3). Clearing the field must give 0, not leave the old number
    // standing.
    dialog.SetText(IDC_ACCOUNT_PORT, "");
    dialog.Click(IDOK);
    EXPECT_TRUE(WaitUntilGone(dialog.Window()));
  });
  // The copy into a std::string ends at the terminator, so its size is the length of the stored
  // text and not that of the space holding it.
  const std::string stored = instance.accounts[2].name;
  EXPECT_EQ(stored.size(), 1023u);
  // Compared inside EXPECT_TRUE, so a failure prints the short note rather than two strings of a
  // thousand characters.
  EXPECT_TRUE(stored == longName.substr(0, 1023)) << "the first 1023 characters";
  EXPECT_STREQ(instance.accounts[2].password, "new secret");
  EXPECT_EQ(instance.accounts[2].port, 0);
}

TEST_F(AccountsDialog, EscapeLeavesItOpenAndTheCloseBoxDropsTheTypedFields) {
  auto* slot = AddThreeAccounts();
  DockletInstance& instance = InstanceOf(slot);
  Open(slot, Entry::kAccounts, [&](const Dialog& dialog) {
    dialog.SelectListItem(IDC_ACCOUNT_LIST, 0);
    dialog.SetText(IDC_ACCOUNT_NAME, "typed");
    dialog.PressEscape();
    EXPECT_TRUE(dialog.Valid()) << "Escape does not close";
    dialog.Close();
    EXPECT_TRUE(WaitUntilGone(dialog.Window()));
  });
  // Account A was selected with "typed" in its name field, the very state in which OK would have
  // saved it. The unchanged names show that closing by the box takes the other way.
  EXPECT_EQ(Names(instance), Strings({"A", "B", "C"}));
}

TEST_F(AccountsDialog, AnAddedAccountIsWrittenByTheNextSave) {
  auto* slot = AddThreeAccounts();
  Open(slot, Entry::kAccounts, [&](const Dialog& dialog) {
    dialog.Click(IDC_ACCOUNT_ADD);
    dialog.Close();
  });
  // The dialog was left by its close box, yet the added account is expected in the file: Add new
  // changed the list at the click, and closing does not take it back. Keys count from 1, so the
  // new entry at index 3 is written as MailName4.
  slot->Save(settingsFile_.c_str(), "Docklet");
  auto read = [&](const char* key) { return ReadKey(key); };
  EXPECT_EQ(read("AccountsCount"), "4");
  EXPECT_EQ(read("MailName4"), "New e-mailaccount");
  EXPECT_EQ(read("MailServer4"), "");
  EXPECT_EQ(read("MailPort4"), "110");
  EXPECT_EQ(read("MailName3"), "C");
}

// The worker asks the servers with copies of the accounts; an account deleted, or given another server,
// in the dialog while its server is being asked gets nothing of that check, and the others get theirs.
TEST_F(AccountsDialog, AnAccountDeletedOrEditedWhileItsServerIsAskedGetsNoAnswer) {
  // One set of servers serves both passes; the mailbox, the silent server and the docklet are made
  // afresh in each.
  test_servers::Servers servers;
  for (bool deleted : {true, false}) {
    SCOPED_TRACE(deleted ? "deleted" : "edited");
    // Without this, messages delivered in the first pass could still be in the mailbox in the
    // second, and the expected count of 2 would no longer hold.
    servers.ClearMailbox(kUser);
    for (int i = 0; i < 2; ++i)
      servers.Deliver(kUser,
                      test_servers::SimpleMessage("Ann <ann@example.org>", "Note " + std::to_string(i), "Hi\r\n"));
    SilentServer slow;
    SettingsValues values = {{"AccountsCount", "2"}, {"Animation", "0"}};
    // The slow account must come first: the check is then held up on it with "Kept" still to be
    // asked, and list index 0 in the dialog is the one to delete or edit.
    for (auto& kv : AccountKeys(1, "Slow", "127.0.0.1", slow.Port())) values.push_back(kv);
    for (auto& kv : DovecotAccountKeys(servers, 2, "Kept", kUser)) values.push_back(kv);
    auto* slot = AddWithSettings(values);
    DockletInstance& instance = InstanceOf(slot);
    // The connection proves that the worker already holds its copy of the account and is waiting
    // on the old server. Opening the dialog earlier could change the account before the check
    // reached it.
    ASSERT_TRUE(dock_->PumpUntil([&] { return slow.Connections() == 1; }, 5000));

    Open(slot, Entry::kAccounts, [&](const Dialog& dialog) {
      dialog.SelectListItem(IDC_ACCOUNT_LIST, 0);
      if (deleted) {
        dialog.Click(IDC_ACCOUNT_DELETE);
      } else {
        dialog.SetText(IDC_ACCOUNT_HOST, "elsewhere.invalid");
        dialog.Click(IDC_ACCOUNT_SAVE);
      }
      // The old server fails now; the check goes on with the other account.
      slow.HangUp();
      dialog.Click(IDOK);
    });
    // The check may outlast the dialog, so the results are read only once the worker is gone. Up
    // to 20 seconds are allowed for that.
    ASSERT_TRUE(dock_->PumpUntil([&] { return instance.worker == nullptr; }, 20000));
    // After a deletion "Kept" stands at index 0, after an edit at index 1, and it is the last one
    // in both cases. Its count of 2 also shows that results do not go by position, since the
    // worker met it as the second account.
    const MailAccount& kept = instance.accounts.back();
    EXPECT_STREQ(kept.name, "Kept");
    EXPECT_EQ(kept.messageCount, 2);
    ASSERT_EQ(instance.accounts.size(), deleted ? 1u : 2u);
    if (!deleted) {
      EXPECT_STREQ(instance.accounts[0].host, "elsewhere.invalid");
    }
    EXPECT_EQ(Labels(slot).back(), "2 new e-mails") << "the old server's failure is not the account's any more";
    dock_->RemoveDocklet(slot);
  }
}

// The lines and identities an account's check stored belong to the mailbox it asked: given another
// server, user name or port (by Save current or by OK), the account drops them with its count, and
// the label and the icon show the total without them at once. A new name or password is the same
// mailbox: everything stays.
TEST_F(AccountsDialog, AnotherServerOrLoginDropsTheOldMailboxsLinesANewNameOrPasswordKeepsThem) {
  test_servers::Servers servers;
  servers.ClearMailbox(kUser);
  for (const char* subject : {"One", "Two"})
    servers.Deliver(kUser, test_servers::SimpleMessage("Ann <ann@example.org>", subject, "Hi\r\n"));
  // Each case changes a single field and leaves by one of the two saving buttons, so a failure
  // points at that field or that button. `dropped` says whether the change makes it another
  // mailbox.
  const struct {
    const char* name;
    int field;
    const char* value;
    int button;
    bool dropped;
  } kCases[] = {
      {"another server, saved", IDC_ACCOUNT_HOST, "elsewhere.invalid", IDC_ACCOUNT_SAVE, true},
      {"another server, OK", IDC_ACCOUNT_HOST, "elsewhere.invalid", IDOK, true},
      {"another user name", IDC_ACCOUNT_USERNAME, "someone-else", IDC_ACCOUNT_SAVE, true},
      {"another port", IDC_ACCOUNT_PORT, "1110", IDOK, true},
      {"a new name", IDC_ACCOUNT_NAME, "Renamed", IDC_ACCOUNT_SAVE, false},
      {"a new password", IDC_ACCOUNT_PASSWORD, "another secret", IDOK, false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    SettingsValues values = {{"AccountsCount", "1"}, {"Animation", "0"}};
    for (auto& kv : DovecotAccountKeys(servers, 1, "Mail", kUser)) values.push_back(kv);
    auto* slot = AddWithSettings(values);
    WaitForCheckEnd(slot);
    DockletInstance& instance = InstanceOf(slot);
    // The lines and ids are copied before the dialog opens; the cases that keep the mailbox
    // compare against these copies afterwards.
    const Strings lines = StoredLines(instance.accounts[0]);
    const Strings ids = instance.accounts[0].messageIds;
    ASSERT_EQ(lines, Strings({"Ann - One", "Ann - Two"}));
    ASSERT_EQ(ids.size(), 2u);
    ASSERT_EQ(Labels(slot).back(), "2 new e-mails");
    // Counted after the check has painted, so any higher number later comes from the dialog.
    const size_t images = ImagesHanded(slot);
    const std::vector<dockhost::HostEvent> handed =
        dock_->Recorder().EventsOf(dockhost::HostCall::kSetImage, slot->Window());
    // The first icon, from the creation, shows no mail.
    const dockhost::RecordedImage noMail = dock_->Recorder().Image(handed.front().imageIndex);
    const dockhost::RecordedImage twoMessages = dock_->Recorder().LastImage(slot->Window());
    // If both icons had the same pixels, the comparison at the end would pass whichever one was
    // showing.
    ASSERT_NE(noMail.argb, twoMessages.argb);

    Open(slot, Entry::kAccounts, [&](const Dialog& dialog) {
      dialog.SelectListItem(IDC_ACCOUNT_LIST, 0);
      dialog.SetText(c.field, c.value);
      dialog.Click(c.button);
      // OK closes the dialog by itself, Save current leaves it open.
      if (c.button != IDOK) dialog.Close();
      EXPECT_TRUE(WaitUntilGone(dialog.Window()));
    });
    const MailAccount& account = instance.accounts[0];
    EXPECT_EQ(account.messageCount, c.dropped ? 0 : 2);
    EXPECT_EQ(SplitTerminated(account.headerList, sizeof account.headerList), c.dropped ? Strings{} : lines);
    EXPECT_EQ(account.messageIds, c.dropped ? Strings{} : ids);
    EXPECT_EQ(Labels(slot).back(), c.dropped ? "no new e-mails" : "2 new e-mails");
    EXPECT_EQ(dock_->Recorder().LastImage(slot->Window()).argb, c.dropped ? noMail.argb : twoMessages.argb);
    if (!c.dropped) {
      EXPECT_EQ(ImagesHanded(slot), images) << "nothing to show afresh";
    }
    dock_->RemoveDocklet(slot);
  }
}

// The label names the accounts the last check could not check; one given another server or login is
// not named any more (its failure was the old settings'), one given only a new password still is.
TEST_F(AccountsDialog, AFailedAccountGivenAnotherServerLeavesTheLabelsFailedList) {
  test_servers::Servers servers;
  servers.ClearMailbox(kUser);
  servers.Deliver(kUser, test_servers::SimpleMessage("Ann <ann@example.org>", "One", "Hi\r\n"));
  const struct {
    int field;
    const char* value;
    const char* label;
  } kCases[] = {
      {IDC_ACCOUNT_HOST, "elsewhere.invalid", "1 new e-mails"},
      {IDC_ACCOUNT_PASSWORD, "another secret", "1 new e-mails (failed: Away)"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.value);
    SettingsValues values = {{"AccountsCount", "2"}, {"Animation", "0"}};
    for (auto& kv : DovecotAccountKeys(servers, 1, "Mail", kUser)) values.push_back(kv);
    for (auto& kv : AccountKeys(2, "Away", "127.0.0.1", 1)) values.push_back(kv);  // nothing listens there
    auto* slot = AddWithSettings(values);
    WaitForCheckEnd(slot);
    ASSERT_EQ(Labels(slot).back(), "1 new e-mails (failed: Away)");
    Open(slot, Entry::kAccounts, [&](const Dialog& dialog) {
      // Index 1 is "Away", the account whose check failed; "Mail" is left alone, so its one
      // message stays in the total in both cases.
      dialog.SelectListItem(IDC_ACCOUNT_LIST, 1);
      dialog.SetText(c.field, c.value);
      dialog.Click(IDOK);
      EXPECT_TRUE(WaitUntilGone(dialog.Window()));
    });
    // No new check is waited for: the label has to be right as soon as the dialog has ended.
    EXPECT_EQ(Labels(slot).back(), c.label);
    dock_->RemoveDocklet(slot);
  }
}

}  // namespace
