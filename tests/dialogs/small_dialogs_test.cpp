// The label dialog, and the About, SMTP and blacklist dialogs that are only shown and closed.
#include <winsock2.h>

#include <functional>

#include "config_dialog_fixture.h"
#include "dovecot_account_keys.h"
#include "test_servers.h"

using dialog_driver::WaitUntilGone;

namespace {

// A mailbox of the shared Dovecot that only these dialog tests use.
constexpr char kUser[] = "scratch8";

using LabelDialog = ConfigDialogTest;
using CloseOnlyDialogs = ConfigDialogTest;

TEST_F(LabelDialog, OpensWithTheTemplatesAndOkStoresThemForTheNextCheck) {
  auto* slot = AddDocklet();
  WaitForCheckEnd(slot);
  // Longer than what is kept of a template: the first 1023 of the 1500 characters are expected to
  // be stored and later shown, the rest to be cut.
  const std::string longChecking(1500, 'c');
  const size_t labels = Labels(slot).size();
  Open(slot, Entry::kLabel, [&](const Dialog& dialog) {
    EXPECT_EQ(dialog.Text(IDC_LABEL_NO_NEW_MAIL), "no new e-mails");
    EXPECT_EQ(dialog.Text(IDC_LABEL_NEW_MAIL), "{new} new e-mails");
    EXPECT_EQ(dialog.Text(IDC_LABEL_CHECKING), "Checking for new e-mails...");
    dialog.SetText(IDC_LABEL_NO_NEW_MAIL, "");
    dialog.SetText(IDC_LABEL_CHECKING, longChecking);
    dialog.SetText(IDC_LABEL_NEW_MAIL, "{new} letters");
    dialog.PressEscape();
    EXPECT_TRUE(dialog.Valid()) << "Escape does not close";
    dialog.Click(IDOK);
    EXPECT_TRUE(WaitUntilGone(dialog.Window()));
  });
  const LabelSet& stored = InstanceOf(slot).labels;
  EXPECT_STREQ(stored.noNewMail, "");
  EXPECT_EQ(std::string(stored.checking), longChecking.substr(0, 1023));
  EXPECT_STREQ(stored.newMail, "{new} letters");
  EXPECT_EQ(Labels(slot).size(), labels) << "the label waits for the next check";

  // OK only stores the templates; this timer tick starts the check that puts them on the label.
  Tick(slot, kCheckTimerId);
  WaitForCheckEnd(slot);
  const std::vector<std::string> all = Labels(slot);
  // One check sets two labels, the checking text at index `labels` and the result after it. ASSERT
  // keeps the lookups below inside the vector.
  ASSERT_EQ(all.size(), labels + 2);
  EXPECT_EQ(all[labels], longChecking.substr(0, 1023));
  EXPECT_EQ(all[labels + 1], "") << "no mail: the empty template";
}

TEST_F(LabelDialog, TheNextCheckThatFindsMailUsesTheNewTemplate) {
  test_servers::Servers servers;
  // Messages left over in this mailbox would be counted too, and the label would then not say 2.
  servers.ClearMailbox(kUser);
  for (int i = 0; i < 2; ++i)
    servers.Deliver(kUser, test_servers::SimpleMessage("Ann <ann@example.org>", "Note " + std::to_string(i), "Hi\r\n"));
  SettingsValues values = {{"AccountsCount", "1"}, {"Animation", "0"}};
  for (auto& kv : DovecotAccountKeys(servers, 1, "Inbox", kUser)) values.push_back(kv);
  auto* slot = AddWithSettings(values);
  WaitForCheckEnd(slot);
  EXPECT_EQ(Labels(slot).back(), "2 new e-mails");
  Open(slot, Entry::kLabel, [&](const Dialog& dialog) {
    dialog.SetText(IDC_LABEL_NEW_MAIL, "{new} letters");
    dialog.Click(IDOK);
  });
  // The label already shown is not rewritten: the second check finds the same two messages and
  // only then turns "{new} letters" into "2 letters".
  EXPECT_EQ(Labels(slot).back(), "2 new e-mails");
  Tick(slot, kCheckTimerId);
  WaitForCheckEnd(slot);
  EXPECT_EQ(Labels(slot).back(), "2 letters");
}

// The dialog ends without OK, so the typed text must not reach the labels of the instance.
TEST_F(LabelDialog, TheCloseBoxKeepsTheOldTemplates) {
  auto* slot = AddDocklet();
  Open(slot, Entry::kLabel, [&](const Dialog& dialog) {
    dialog.SetText(IDC_LABEL_NEW_MAIL, "typed");
    dialog.Close();
    EXPECT_TRUE(WaitUntilGone(dialog.Window()));
  });
  EXPECT_STREQ(InstanceOf(slot).labels.newMail, "{new} new e-mails");
}

// Each closes on OK, on Enter and on the close box, stays open on Escape, and stores nothing: what was
// typed is gone at the next opening, and the instance is as it was.
TEST_F(CloseOnlyDialogs, CloseOnOkEnterAndTheCloseBoxAndStoreNothing) {
  // A way to close a dialog, with the name that the trace shows on failure.
  struct Way {
    const char* name;
    std::function<void(const Dialog&)> close;
  };
  auto* slot = AddDocklet();
  WaitForCheckEnd(slot);
  const Way ways[] = {
      {"OK", [](const Dialog& d) { d.Click(IDOK); }},
      {"Enter", [](const Dialog& d) { d.PressEnter(); }},
      {"close box", [](const Dialog& d) { d.Close(); }},
  };
  DockletInstance& instance = InstanceOf(slot);
  // Copies, since `instance` refers to the live object, which would otherwise be compared with
  // itself.
  const DockletSettings settingsBefore = instance.settings;
  const LabelSet labelsBefore = instance.labels;
  // Three dialogs times three ways make nine openings of the same docklet, all measured against
  // the one state saved above.
  for (Entry entry : {Entry::kAbout, Entry::kSmtp, Entry::kBlacklist}) {
    for (const Way& way : ways) {
      SCOPED_TRACE(std::string(InfoOf(entry).name) + " closed by " + way.name);
      Open(slot, entry, [&](const Dialog& dialog) {
        if (entry == Entry::kSmtp) {
          // The first opening has nothing typed before it; the second and third would show the
          // host from the previous round, had it been kept.
          EXPECT_EQ(dialog.Text(IDC_SMTP_HOST), "") << "nothing kept from the last opening";
          dialog.SetText(IDC_SMTP_HOST, "smtp.example.org");
          dialog.SetText(IDC_SMTP_PORT, "25");
        }
        if (entry == Entry::kBlacklist) {
          EXPECT_EQ(dialog.Text(IDC_BLACKLIST_ITEMS), "");
          EXPECT_TRUE(dialog.ComboItems(IDC_BLACKLIST_ACTION).empty());
          dialog.SetText(IDC_BLACKLIST_ITEMS, "spam\r\nmore spam");
        }
        dialog.PressEscape();
        EXPECT_TRUE(dialog.Valid()) << "Escape does not close";
        way.close(dialog);
        EXPECT_TRUE(WaitUntilGone(dialog.Window()));
      });
    }
  }
  // Compared once, after all nine openings, so a failure here does not tell which dialog or which
  // way of closing changed the instance.
  EXPECT_EQ(instance.settings, settingsBefore);
  EXPECT_EQ(instance.labels, labelsBefore);
  EXPECT_TRUE(instance.accounts.empty());
}

}  // namespace
