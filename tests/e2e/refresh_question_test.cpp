// A check that finds new mail while the previewer is open asks whether to refresh it, and waits.
#include <gtest/gtest.h>

#include <functional>

#include "dialog_driver.h"
#include "dock_fixture.h"
#include "dock_thread_action.h"
#include "dovecot_account_keys.h"
#include "resource_ids.h"
#include "settings_section.h"
#include "test_servers.h"

namespace {

constexpr char kUser[] = "scratch12";

// Stands in for the previewer dialog: the three controls a refresh touches.
class FakePreviewer {
 public:
  FakePreviewer() {
    // A plain static window has no previewer code behind it, so a change in its controls must come
    // from the docklet.
    window_ = CreateWindowExA(0, "STATIC", "Previewer", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 300, 300, 300, 300, nullptr,
                              nullptr, nullptr, nullptr);
    // Stale contents are planted in each control: a Yes has to replace or clear them, a No has to
    // leave them.
    SendMessageA(Child("COMBOBOX", IDC_PREVIEWER_ACCOUNTS, CBS_DROPDOWNLIST), CB_ADDSTRING, 0,
                 reinterpret_cast<LPARAM>("stale (0)"));
    SendMessageA(Child("LISTBOX", IDC_PREVIEWER_MESSAGES, 0), LB_ADDSTRING, 0, reinterpret_cast<LPARAM>("stale line"));
    SetWindowTextA(Child("EDIT", IDC_PREVIEWER_TEXT, ES_MULTILINE), "stale text");
  }
  // Destroying the parent destroys its child controls too.
  ~FakePreviewer() { DestroyWindow(window_); }
  HWND Window() const { return window_; }
  dialog_driver::Dialog Controls() const { return dialog_driver::Dialog(window_); }

 private:
  HWND Child(const char* cls, int id, DWORD style) {
    // For a child window the menu argument carries the control's id, by which the control is later
    // found. The cast through INT_PTR widens the int to the size of a handle.
    return CreateWindowExA(0, cls, "", WS_CHILD | WS_VISIBLE | style, 0, 0, 100, 100, window_,
                           reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr);
  }
  HWND window_;
};

// On a driver thread: waits for the question box, lets the dock's loop go on a while with it up, runs
// `whileAsking`, then answers the box as a user would.
void AnswerQuestion(int button, dialog_driver::MessageBoxSeen& seen, const std::function<void()>& whileAsking = {}) {
  // If no box comes, seen keeps its initial state, and the test's own check of it reports the
  // failure.
  if (!dialog_driver::WaitForDialogWindow("New e-mails", 15000)) return;
  Sleep(300);
  if (whileAsking) whileAsking();
  seen = dialog_driver::AnswerMessageBox("New e-mails", button);
}

class RefreshQuestion : public DockFixture {
 public:
  void SetUp() override {
    DockFixture::SetUp();
    servers_.ClearMailbox(kUser);
    settings_ = test_paths::NewTempFolder("refresh") + "settings.ini";
    SettingsValues values = {{"AccountsCount", "1"}, {"Animation", "0"}};
    for (auto& kv : DovecotAccountKeys(servers_, 1, "Inbox", kUser)) values.push_back(kv);
    WriteSettingsSection(settings_, "Docklet", values);
    slot_ = AddDocklet(settings_.c_str(), "Docklet");
    // The first check must be over before the messages arrive. Otherwise it might count them
    // itself, and the next check would find nothing new.
    EXPECT_TRUE(WaitForLabels(slot_, 2));
    servers_.Deliver(kUser, test_servers::SimpleMessage("Ann Lee <ann@example.org>", "New", "Hi\r\n"));
    servers_.Deliver(kUser, test_servers::SimpleMessage("Bob <bob@example.org>", "Newer", "Hi\r\n"));
    InstanceOf(slot_).previewerWindow = previewer_.Window();
  }

 protected:
  test_servers::Servers servers_;
  std::string settings_;
  dockhost::DockletSlot* slot_ = nullptr;
  FakePreviewer previewer_;
};

// Labels count the progress: two from the first check, a third when the new check starts, and five
// once it is done. Exactly three while the question is up means the check is really waiting.
TEST_F(RefreshQuestion, YesRefillsThePreviewerAfterwardsTheNewMailActionsFollow) {
  std::vector<std::string> labelsWhileAsking;
  dialog_driver::MessageBoxSeen question;
  DriverThread driver([&] { AnswerQuestion(IDYES, question, [&] { labelsWhileAsking = Labels(slot_); }); });
  Tick(slot_, kCheckTimerId);
  ASSERT_TRUE(WaitForLabels(slot_, 5));
  // The driver thread writes question and labelsWhileAsking, so they are read only after it has
  // ended.
  driver.Join();
  EXPECT_TRUE(question.seen);
  EXPECT_EQ(question.text, "There are new e-mails.\nDo you want to refresh?");
  ASSERT_EQ(labelsWhileAsking.size(), 3u);
  EXPECT_EQ(labelsWhileAsking.back(), "Checking for new e-mails...") << "the new-mail label came before the answer";
  EXPECT_EQ(Labels(slot_).back(), "2 new e-mails");
  const dialog_driver::Dialog previewer = previewer_.Controls();
  EXPECT_EQ(previewer.ComboItems(IDC_PREVIEWER_ACCOUNTS), (std::vector<std::string>{"Inbox (2)"}));
  EXPECT_EQ(previewer.ComboSelection(IDC_PREVIEWER_ACCOUNTS), CB_ERR);
  EXPECT_EQ(previewer.ListItems(IDC_PREVIEWER_MESSAGES).size(), 0u);
  EXPECT_EQ(previewer.Text(IDC_PREVIEWER_TEXT), "");
  // The fake window goes with this class's members, before those of DockFixture, so the docklet
  // must not be left holding its handle.
  InstanceOf(slot_).previewerWindow = nullptr;
}

TEST_F(RefreshQuestion, NoLeavesThePreviewerAsItWas) {
  dialog_driver::MessageBoxSeen question;
  DriverThread driver([&] { AnswerQuestion(IDNO, question); });
  Tick(slot_, kCheckTimerId);
  ASSERT_TRUE(WaitForLabels(slot_, 5));
  driver.Join();
  EXPECT_TRUE(question.seen);
  // No declines the refresh only; the check still goes on to its new-mail label.
  EXPECT_EQ(Labels(slot_).back(), "2 new e-mails");
  const dialog_driver::Dialog previewer = previewer_.Controls();
  EXPECT_EQ(previewer.ComboItems(IDC_PREVIEWER_ACCOUNTS), (std::vector<std::string>{"stale (0)"}));
  EXPECT_EQ(previewer.ListItems(IDC_PREVIEWER_MESSAGES).size(), 1u);
  EXPECT_EQ(previewer.Text(IDC_PREVIEWER_TEXT), "stale text");
  InstanceOf(slot_).previewerWindow = nullptr;
}

TEST_F(RefreshQuestion, TheDockMayDestroyTheDockletWhileTheQuestionWaits) {
  // The dock destroys the docklet from inside the question's message loop, as on a timer of its own.
  DockThreadAction destroyNow([this] {
    // Runs while the check is still on the stack below the question's message loop, so the code
    // that the box returns into must not touch the instance again.
    dock_->RemoveDocklet(slot_);
    slot_ = nullptr;
  });
  // Kept because slot_ is null later, while the recorder still finds the labels under the window's
  // handle.
  const HWND docklet = slot_->Window();
  {
    dialog_driver::MessageBoxSeen question;
    // The box may vanish with the docklet before it can be answered, so whether it was seen is not
    // checked here.
    DriverThread driver([&] { AnswerQuestion(IDNO, question, [&] { destroyNow.RunOnDockThread(); }); });
    Tick(slot_, kCheckTimerId);
    ASSERT_TRUE(dock_->PumpUntil([&] { return slot_ == nullptr; }, 15000));
    // Gives a check that wrongly went on the time to set another label, which the comparison below
    // would catch.
    dock_->PumpFor(500);
  }
  EXPECT_EQ(dock_->Recorder().Labels(docklet).back(), "Checking for new e-mails...")
      << "a destroyed docklet went on with its check";
}

}  // namespace
