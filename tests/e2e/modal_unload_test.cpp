// The dock destroys the docklet and unloads its module while one of the docklet's modal loops runs
// (the menu, the previewer, the refresh question inside the previewer): the loop ends, returns into
// code that is still mapped, and touches nothing of the destroyed instance.
#include "mailbox_dock_fixture.h"
#include "dock_thread_action.h"
#include "menu_driver.h"
#include "silent_server.h"

namespace {

// Dovecot users only this executable changes.
constexpr char kWorkUser[] = "scratch9";
constexpr char kHomeUser[] = "scratch15";

class ModalUnload : public MailboxDockFixture {
 protected:
  ModalUnload() : MailboxDockFixture(kWorkUser, kHomeUser) {}

  // From the driver thread: the dock destroys the docklet and releases its module.
  void DestroyAndUnload() { destroyAndUnload_.RunOnDockThread(); }

  // Runs `open` (an export with a modal loop) on the dock's thread while `driver` works; afterwards the
  // instance is gone, the dock's reference to the module too, and the code the loop returned into stayed.
  void ExpectSurvives(const std::function<BOOL()>& open, const std::function<void()>& driver) {
    DriverThread thread(driver);
    EXPECT_TRUE(open());
    thread.Join();
    EXPECT_EQ(slot_, nullptr) << "the dock did not get to destroy the docklet";
    EXPECT_EQ(module_, nullptr);
    dock_->PumpFor(300);  // late messages of the destroyed instance's workers find nothing
    EXPECT_EQ(dialog_driver::FindDialog("E-mail previewer"), nullptr);
  }

  DockThreadAction destroyAndUnload_{[this] { RemoveDockletAndUnloadModule(slot_); }};
  dockhost::DockletSlot* slot_ = nullptr;
};

TEST_F(ModalUnload, WhileTheMenuIsOpen) {
  slot_ = AddMailDocklet();
  dockhost::DockletSlot* slot = slot_;
  ExpectSurvives([&] { return slot->RightClick(); },
                 [&] {
                   dialog_driver::MenuDriver menu;
                   ASSERT_TRUE(menu.WaitOpen());
                   ASSERT_TRUE(menu.Open({"New e-mails"}));
                   DestroyAndUnload();
                   EXPECT_TRUE(menu.WaitAllClosed()) << "the menu outlived its docklet";
                 });
}

TEST_F(ModalUnload, WhileThePreviewerIsOpen) {
  slot_ = AddMailDocklet();
  dockhost::DockletSlot* slot = slot_;
  ExpectSurvives([&] { return slot->LeftClick(); },
                 [&] {
                   dialog_driver::Dialog previewer = dialog_driver::WaitForDialog("E-mail previewer");
                   ASSERT_TRUE(previewer);
                   previewer.SelectComboItem(IDC_PREVIEWER_ACCOUNTS, 0);
                   DestroyAndUnload();
                   EXPECT_TRUE(dialog_driver::WaitUntilGone(previewer.Window()));
                 });
}

TEST_F(ModalUnload, WhileTheRefreshQuestionWaitsInsideThePreviewer) {
  slot_ = AddMailDocklet();
  dockhost::DockletSlot* slot = slot_;
  const HWND docklet = slot->Window();
  ExpectSurvives([&] { return slot->LeftClick(); },
                 [&] {
                   dialog_driver::Dialog previewer = dialog_driver::WaitForDialog("E-mail previewer");
                   ASSERT_TRUE(previewer);
                   servers_.Deliver(
                       workUser_, test_servers::SimpleMessage("Dee <dee@example.org>", "Delta", "Body of Delta.\r\n"));
                   PostMessageA(docklet, WM_TIMER, kCheckTimerId, 0);
                   const HWND question = dialog_driver::WaitForDialogWindow("New e-mails", 20000);
                   ASSERT_NE(question, nullptr);
                   DestroyAndUnload();
                   EXPECT_TRUE(dialog_driver::WaitUntilGone(question)) << "the question outlived its docklet";
                   EXPECT_TRUE(dialog_driver::WaitUntilGone(previewer.Window()));
                 });
  EXPECT_EQ(dock_->Recorder().Labels(docklet).back(), "Checking for new e-mails...")
      << "a destroyed docklet went on with its check";
}

TEST_F(ModalUnload, WhileAGetWaitsForAStalledServer) {
  slot_ = AddMailDocklet();
  dockhost::DockletSlot* slot = slot_;
  SilentServer stalled;
  InstanceOf(slot).accounts[0].port = stalled.Port();
  const int connections = stalled.Connections();
  ExpectSurvives([&] { return slot->LeftClick(); },
                 [&] {
                   dialog_driver::Dialog previewer = dialog_driver::WaitForDialog("E-mail previewer");
                   ASSERT_TRUE(previewer);
                   previewer.SelectComboItem(IDC_PREVIEWER_ACCOUNTS, 0);
                   previewer.SelectListItem(IDC_PREVIEWER_MESSAGES, 0);
                   ASSERT_TRUE(previewer.Click(IDC_PREVIEWER_GET));
                   ASSERT_TRUE(dialog_driver::WaitFor([&] { return stalled.Connections() > connections; }));
                   DestroyAndUnload();
                   EXPECT_TRUE(dialog_driver::WaitUntilGone(previewer.Window()));
                 });
  stalled.HangUp();  // the worker fails now, long after its docklet went
  dock_->PumpFor(500);
}

}  // namespace
