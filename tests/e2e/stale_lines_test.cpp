// The previewer's lines go stale while it is open (a check of its own, a second docklet with the same
// account, another mail client): Get and Delete still act on exactly the message the chosen line
// showed, or on nothing, with the failure box saying so.
#include "mailbox_dock_fixture.h"

namespace {

using dialog_driver::Dialog;

// Dovecot users only this executable changes.
constexpr char kWorkUser[] = "scratch13";
constexpr char kHomeUser[] = "scratch14";

class StaleLines : public MailboxDockFixture {
 protected:
  StaleLines() : MailboxDockFixture(kWorkUser, kHomeUser) {}
  void SetUp() override {
    MailboxDockFixture::SetUp();
    first_ = AddMailDocklet();
    ASSERT_TRUE(InstanceOf(first_).mailLibrary.ByIdentity()) << "postwren.func does not get and delete by identity";
  }
  // From the driver thread: a check of the docklet in `slot`, waited for to its end.
  bool CheckNow(dockhost::DockletSlot* slot) {
    const size_t before = Labels(slot).size();
    PostMessageA(slot->Window(), WM_TIMER, kCheckTimerId, 0);
    return dialog_driver::WaitFor([&] { return Labels(slot).size() >= before + 2; }, 20000);
  }
  // Deletes the chosen line, answering Yes; returns the failure box if one came.
  dialog_driver::MessageBoxSeen DeleteChosen(Dialog& previewer) {
    EXPECT_TRUE(previewer.Click(IDC_PREVIEWER_DELETE));
    EXPECT_TRUE(dialog_driver::AnswerMessageBox("Delete", IDYES).seen);
    dialog_driver::MessageBoxSeen failure;
    dialog_driver::WaitFor(
        [&] {
          if (dialog_driver::FindDialog("Delete")) {
            failure = dialog_driver::AnswerMessageBox("Delete", IDOK);
            return true;
          }
          return previewer.Text(IDC_PREVIEWER_STATUS).empty() && previewer.Enabled(IDC_PREVIEWER_GET);
        },
        20000);
    EXPECT_TRUE(WaitForAction(previewer));
    return failure;
  }

  dockhost::DockletSlot* first_ = nullptr;
};

TEST_F(StaleLines, ACheckThatDropsAMessageRefreshesTheListAndDeleteTakesTheLineShown) {
  EXPECT_TRUE(WithPreviewer(first_, [&](Dialog& previewer) {
    previewer.SelectComboItem(IDC_PREVIEWER_ACCOUNTS, 0);
    previewer.SelectListItem(IDC_PREVIEWER_MESSAGES, 1);  // Bravo
    RemoveFromServer(0);                                  // another client takes Alpha
    ASSERT_TRUE(CheckNow(first_));
    dialog_driver::Settle(previewer.Window());
    EXPECT_EQ(previewer.ListItems(IDC_PREVIEWER_MESSAGES), (std::vector<std::string>{LineOf(1), LineOf(2)}));
    EXPECT_EQ(previewer.ListSelection(IDC_PREVIEWER_MESSAGES), 0) << "the selection stays on Bravo";
    EXPECT_FALSE(DeleteChosen(previewer).seen);
  }));
  EXPECT_EQ(SubjectsOnServer(), (std::vector<std::string>{"Charlie"}));
}

TEST_F(StaleLines, ASecondDockletsCheckOfTheSameAccountDoesNotMoveWhatALineStandsFor) {
  dockhost::DockletSlot* second = AddMailDocklet({}, "Second");
  EXPECT_TRUE(WithPreviewer(first_, [&](Dialog& previewer) {
    previewer.SelectComboItem(IDC_PREVIEWER_ACCOUNTS, 0);
    previewer.SelectListItem(IDC_PREVIEWER_MESSAGES, 1);  // Bravo, message 2 of this list
    RemoveFromServer(0);
    ASSERT_TRUE(CheckNow(second));  // the mail library now numbers Bravo 1 and Charlie 2
    EXPECT_EQ(previewer.ListItems(IDC_PREVIEWER_MESSAGES).size(), 3u) << "this docklet did not check";
    EXPECT_FALSE(DeleteChosen(previewer).seen);
  }));
  EXPECT_EQ(SubjectsOnServer(), (std::vector<std::string>{"Charlie"}));
}

TEST_F(StaleLines, AMessageThatIsGoneIsNeitherFetchedNorDeletedAndTheBoxSaysSo) {
  EXPECT_TRUE(WithPreviewer(first_, [&](Dialog& previewer) {
    previewer.SelectComboItem(IDC_PREVIEWER_ACCOUNTS, 0);
    previewer.SelectListItem(IDC_PREVIEWER_MESSAGES, 1);
    RemoveFromServer(1);  // Bravo goes behind the docklet's back

    ASSERT_TRUE(previewer.Click(IDC_PREVIEWER_GET));
    dialog_driver::MessageBoxSeen get = dialog_driver::AnswerMessageBox("Get message", IDOK, 20000);
    EXPECT_EQ(get.text, "Could not get e-mail from server\nThe message is no longer on the server.");
    ASSERT_TRUE(WaitForAction(previewer));

    dialog_driver::MessageBoxSeen failure = DeleteChosen(previewer);
    EXPECT_EQ(failure.text, "Could not delete e-mail from server\nThe message is no longer on the server.");
    EXPECT_EQ(previewer.ListItems(IDC_PREVIEWER_MESSAGES).size(), 3u);
  }));
  EXPECT_EQ(SubjectsOnServer(), (std::vector<std::string>{"Alpha", "Charlie"}));
}

}  // namespace
