// A check that finds new mail while the previewer is open asks whether to refresh it, and waits.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>

#include "dock_fixture.h"
#include "dock_thread_action.h"
#include "resource_ids.h"
#include "settings_section.h"
#include "test_servers.h"

namespace {

constexpr char kUser[] = "scratch12";

// Stands in for the previewer dialog: the three controls a refresh touches.
class FakePreviewer {
 public:
  FakePreviewer() {
    window_ = CreateWindowExA(0, "STATIC", "Previewer", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 300, 300, 300, 300, nullptr,
                              nullptr, nullptr, nullptr);
    combo_ = Child("COMBOBOX", IDC_PREVIEWER_ACCOUNTS, CBS_DROPDOWNLIST);
    list_ = Child("LISTBOX", IDC_PREVIEWER_MESSAGES, 0);
    text_ = Child("EDIT", IDC_PREVIEWER_TEXT, ES_MULTILINE);
    SendMessageA(combo_, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>("stale (0)"));
    SendMessageA(list_, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>("stale line"));
    SetWindowTextA(text_, "stale text");
  }
  ~FakePreviewer() { DestroyWindow(window_); }
  HWND Window() const { return window_; }
  std::vector<std::string> ComboEntries() const {
    std::vector<std::string> entries;
    int count = static_cast<int>(SendMessageA(combo_, CB_GETCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
      char entry[256] = {};
      SendMessageA(combo_, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(entry));
      entries.push_back(entry);
    }
    return entries;
  }
  int ComboSelection() const { return static_cast<int>(SendMessageA(combo_, CB_GETCURSEL, 0, 0)); }
  int ListCount() const { return static_cast<int>(SendMessageA(list_, LB_GETCOUNT, 0, 0)); }
  std::string Text() const {
    char text[256] = {};
    GetWindowTextA(text_, text, sizeof text);
    return text;
  }

 private:
  HWND Child(const char* cls, int id, DWORD style) {
    return CreateWindowExA(0, cls, "", WS_CHILD | WS_VISIBLE | style, 0, 0, 100, 100, window_,
                           reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr);
  }
  HWND window_, combo_, list_, text_;
};

// Waits on a thread of its own for the question box, then answers it.
class QuestionAnswerer {
 public:
  enum class Answer { kYes, kNo };
  explicit QuestionAnswerer(Answer answer, std::function<void()> beforeAnswer = {})
      : answer_(answer), beforeAnswer_(std::move(beforeAnswer)) {
    thread_ = CreateThread(nullptr, 0, &QuestionAnswerer::Run, this, 0, nullptr);
  }
  ~QuestionAnswerer() {
    WaitForSingleObject(thread_, 20000);
    CloseHandle(thread_);
  }
  bool Seen() const { return seen_; }
  std::string Text() const { return text_; }

 private:
  static DWORD WINAPI Run(void* parameter) {
    auto* self = static_cast<QuestionAnswerer*>(parameter);
    for (int i = 0; i < 1500 && !self->seen_; ++i) {
      if (HWND box = FindWindowA("#32770", "New e-mails")) {
        char text[256] = {};
        GetDlgItemTextA(box, 0xFFFF, text, sizeof text);  // the static text of a message box
        self->text_ = text;
        self->seen_ = true;
        Sleep(300);  // the dock's loop goes on meanwhile
        if (self->beforeAnswer_) self->beforeAnswer_();
        // Answered as a user would, until the box has gone.
        const int button = self->answer_ == Answer::kYes ? IDYES : IDNO;
        for (int tries = 0; tries < 50 && IsWindow(box); ++tries) {
          PostMessageA(GetDlgItem(box, button), BM_CLICK, 0, 0);
          Sleep(200);
        }
      }
      Sleep(10);
    }
    return 0;
  }

  Answer answer_;
  std::function<void()> beforeAnswer_;
  std::atomic<bool> seen_{false};
  std::string text_;
  HANDLE thread_;
};

class RefreshQuestion : public DockFixture {
 public:
  void SetUp() override {
    DockFixture::SetUp();
    servers_.ClearMailbox(kUser);
    settings_ = test_paths::NewTempFolder("refresh") + "settings.ini";
    SettingsValues values = {{"AccountsCount", "1"}, {"Animation", "0"}};
    for (auto& kv : AccountKeys(1, "Inbox", servers_.Get("dovecot_host"), servers_.Port("dovecot_port"), kUser,
                                servers_.Get("scratch_password")))
      values.push_back(kv);
    WriteSettingsSection(settings_, "Docklet", values);
    slot_ = AddDocklet(settings_.c_str(), "Docklet");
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

TEST_F(RefreshQuestion, YesRefillsThePreviewerAfterwardsTheNewMailActionsFollow) {
  std::vector<std::string> labelsWhileAsking;
  QuestionAnswerer answerer(QuestionAnswerer::Answer::kYes, [&] { labelsWhileAsking = Labels(slot_); });
  Tick(slot_, kCheckTimerId);
  ASSERT_TRUE(WaitForLabels(slot_, 5));
  EXPECT_TRUE(answerer.Seen());
  EXPECT_EQ(answerer.Text(), "There are new e-mails.\nDo you want to refresh?");
  ASSERT_EQ(labelsWhileAsking.size(), 3u);
  EXPECT_EQ(labelsWhileAsking.back(), "Checking for new e-mails...") << "the new-mail label came before the answer";
  EXPECT_EQ(Labels(slot_).back(), "2 new e-mails");
  EXPECT_EQ(previewer_.ComboEntries(), (std::vector<std::string>{"Inbox (2)"}));
  EXPECT_EQ(previewer_.ComboSelection(), CB_ERR);
  EXPECT_EQ(previewer_.ListCount(), 0);
  EXPECT_EQ(previewer_.Text(), "");
  InstanceOf(slot_).previewerWindow = nullptr;
}

TEST_F(RefreshQuestion, NoLeavesThePreviewerAsItWas) {
  QuestionAnswerer answerer(QuestionAnswerer::Answer::kNo);
  Tick(slot_, kCheckTimerId);
  ASSERT_TRUE(WaitForLabels(slot_, 5));
  EXPECT_TRUE(answerer.Seen());
  EXPECT_EQ(Labels(slot_).back(), "2 new e-mails");
  EXPECT_EQ(previewer_.ComboEntries(), (std::vector<std::string>{"stale (0)"}));
  EXPECT_EQ(previewer_.ListCount(), 1);
  EXPECT_EQ(previewer_.Text(), "stale text");
  InstanceOf(slot_).previewerWindow = nullptr;
}

TEST_F(RefreshQuestion, TheDockMayDestroyTheDockletWhileTheQuestionWaits) {
  // The dock destroys the docklet from inside the question's message loop, as on a timer of its own.
  DockThreadAction destroyNow([this] {
    dock_->RemoveDocklet(slot_);
    slot_ = nullptr;
  });
  const HWND docklet = slot_->Window();
  {
    QuestionAnswerer answerer(QuestionAnswerer::Answer::kNo, [&] { destroyNow.RunOnDockThread(); });
    Tick(slot_, kCheckTimerId);
    ASSERT_TRUE(dock_->PumpUntil([&] { return slot_ == nullptr; }, 15000));
    dock_->PumpFor(500);
  }
  EXPECT_EQ(dock_->Recorder().Labels(docklet).back(), "Checking for new e-mails...")
      << "a destroyed docklet went on with its check";
}

}  // namespace
