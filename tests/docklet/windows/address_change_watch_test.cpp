// The address-change notice: each signal of the system's event becomes one message to the window, the
// request is made again after each, and once stopped nothing more is posted (a callback that runs is
// waited out). Under Wine the system never signals (its NotifyAddrChange only says "pending"), so the
// test signals the event as the system would.
#include <gtest/gtest.h>

#include "address_change_watch.h"
#include "process_census.h"

namespace {

constexpr UINT kNotice = WM_APP + 0x55;

class AddressChanges : public ::testing::Test {
 protected:
  void SetUp() override {
    window_ = CreateWindowExA(0, "STATIC", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    ASSERT_NE(window_, nullptr);
  }
  void TearDown() override { DestroyWindow(window_); }

  // Takes the notices that arrive within `milliseconds`.
  int NoticesWithin(DWORD milliseconds) const {
    int notices = 0;
    const DWORD start = GetTickCount();
    while (GetTickCount() - start < milliseconds) {
      MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
      MSG message;
      while (PeekMessageA(&message, window_, kNotice, kNotice, PM_REMOVE)) ++notices;
    }
    return notices;
  }

  HWND window_ = nullptr;
};

TEST_F(AddressChanges, EachSignalPostsOneNoticeUntilStopped) {
  AddressChangeWatch watch;
  ASSERT_TRUE(watch.Start(window_, kNotice));
  EXPECT_EQ(NoticesWithin(200), 0);
  for (int round = 0; round < 3; ++round) {
    SetEvent(watch.Event());
    EXPECT_EQ(NoticesWithin(500), 1) << "round " << round;
    watch.Rearm();
  }
  const HANDLE event = watch.Event();
  watch.Stop();
  EXPECT_FALSE(watch.Started());
  EXPECT_EQ(watch.Event(), nullptr);
  DWORD flags;
  EXPECT_FALSE(GetHandleInformation(event, &flags)) << "the event outlived the watch";
  EXPECT_EQ(NoticesWithin(300), 0);
}

TEST_F(AddressChanges, StoppingWhileTheCallbackRunsWaitsForIt) {
  // Signals racing the stop: after Stop returns, no notice may be posted any more.
  for (int round = 0; round < 50; ++round) {
    AddressChangeWatch watch;
    ASSERT_TRUE(watch.Start(window_, kNotice));
    SetEvent(watch.Event());
    watch.Stop();
    NoticesWithin(0);
    MSG message;
    while (PeekMessageA(&message, window_, kNotice, kNotice, PM_REMOVE)) {
    }
    EXPECT_EQ(NoticesWithin(20), 0) << "a notice after Stop, round " << round;
  }
}

TEST_F(AddressChanges, WithoutAWindowNothingStarts) {
  AddressChangeWatch watch;
  EXPECT_FALSE(watch.Start(nullptr, kNotice));
  EXPECT_FALSE(watch.Started());
}

TEST_F(AddressChanges, StartAndStopLeaveNoHandlesBehind) {
  {
    AddressChangeWatch warmUp;
    warmUp.Start(window_, kNotice);
  }
  const int handles = process_census::Handles();
  for (int round = 0; round < 100; ++round) {
    AddressChangeWatch watch;
    ASSERT_TRUE(watch.Start(window_, kNotice));
    if (round % 2) SetEvent(watch.Event());
  }
  NoticesWithin(100);
  EXPECT_LE(process_census::Handles(), handles + 2);
}

}  // namespace
