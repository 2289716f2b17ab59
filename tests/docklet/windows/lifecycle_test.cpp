// Creation and destruction through the module's real export table, in the stand-in dock.
#include <gtest/gtest.h>

#include <cstring>

#include "dock_fixture.h"

namespace {

bool Loaded(const std::string& path) { return GetModuleHandleA(path.c_str()) != nullptr; }

class Lifecycle : public DockFixture {};

TEST_F(Lifecycle, InformationForTheDock) {
  char name[1024] = {}, author[1024] = {}, notes[1024] = {};
  int version = 0;
  module_->onGetInformation(name, author, &version, notes);
  EXPECT_STREQ(name, "Postwren Docklet");
  EXPECT_EQ(version, 200);
  EXPECT_GT(std::strlen(author), 0u);
  EXPECT_GT(std::strlen(notes), 0u);
}

TEST_F(Lifecycle, NewlyDroppedDockletHasDefaultsAndChecksNoAccounts) {
  auto* slot = AddDocklet();
  DockletInstance& instance = InstanceOf(slot);
  EXPECT_TRUE(instance.accounts.empty());
  EXPECT_TRUE(instance.settings.animation);
  const std::string folder = test_paths::DockletFolder();
  EXPECT_STREQ(instance.settings.imageNoMail, (folder + "images\\web_postwren_1.png").c_str());
  EXPECT_STREQ(instance.settings.imageNewMail, (folder + "images\\web_postwren_2.png").c_str());
  EXPECT_STREQ(instance.settings.animationFile, (folder + "images\\mail_ani.png").c_str());
  ASSERT_TRUE(instance.mailLibrary.checkMail) << "postwren.func should be beside the module";
  ASSERT_TRUE(WaitForLabels(slot, 2));
  EXPECT_EQ(Labels(slot), (std::vector<std::string>{"Checking for new e-mails...", "no new e-mails"}));
  EXPECT_EQ(instance.icon.animationFrame, 1u) << "the check over no accounts paints the strip's first frame";
  EXPECT_EQ(instance.worker, nullptr);
}

TEST_F(Lifecycle, WithoutSiblingLibrariesTheLabelSaysSoOnEveryCheck) {
  const std::string lonely = test_paths::NewTempFolder("lonely");
  ASSERT_TRUE(
      CopyFileA((test_paths::DockletFolder() + "postwren.dll").c_str(), (lonely + "postwren.dll").c_str(), FALSE));
  const dockhost::DockletModule* module = dock_->LoadModule(lonely + "postwren.dll");
  ASSERT_NE(module, nullptr);
  // The failure label must already be there when AddDocklet returns, so nothing is waited for.
  auto* slot = dock_->AddDocklet(*module, nullptr, nullptr);
  DockletInstance& instance = InstanceOf(slot);
  EXPECT_FALSE(instance.mailLibrary.library.Loaded());
  EXPECT_FALSE(instance.soundPlayer.library.Loaded());
  EXPECT_EQ(Labels(slot), (std::vector<std::string>{"Couldn't load 'postwren.func' properly!"}));
  // Two ticks but one more label: 1 from creation plus 1 from the check makes 2, so the sound
  // watch tick must add none.
  Tick(slot, kCheckTimerId);
  Tick(slot, kSoundWatchTimerId);
  EXPECT_EQ(Labels(slot).size(), 2u);
  EXPECT_EQ(Labels(slot).back(), "Couldn't load 'postwren.func' properly!");
  dock_->RemoveDocklet(slot);
}

TEST_F(Lifecycle, TwoInstancesBindAndReleaseTheirOwnLibraries) {
  const std::string mailLibrary = test_paths::DockletFolder() + "postwren.func";
  const std::string soundLibrary = test_paths::DockletFolder() + "chimebox.func";
  auto* first = AddDocklet();
  auto* second = AddDocklet();
  ASSERT_TRUE(WaitForLabels(first, 2));
  ASSERT_TRUE(WaitForLabels(second, 2));
  EXPECT_TRUE(Loaded(mailLibrary));
  EXPECT_TRUE(Loaded(soundLibrary));
  EXPECT_NE(InstanceOf(first).mailLibrary.checkMail, nullptr);
  EXPECT_NE(InstanceOf(first).soundPlayer.playSound, nullptr);
  EXPECT_NE(InstanceOf(first).soundPlayer.stopSound, nullptr);

  dock_->RemoveDocklet(first);
  EXPECT_TRUE(Loaded(mailLibrary));
  Tick(second, kCheckTimerId);
  // Creation left two labels and this check adds two, so 4 means the second docklet completed a
  // check after the first was gone.
  ASSERT_TRUE(WaitForLabels(second, 4));
  EXPECT_EQ(Labels(second).back(), "no new e-mails");

  dock_->RemoveDocklet(second);
  // The sound library goes with the last binding. The mail library stays loaded once loaded (it pins
  // itself, so what it remembers of the accounts outlives docklets that come and go).
  EXPECT_TRUE(dock_->PumpUntil([&] { return !Loaded(soundLibrary); }, 5000));
}

// Earlier versions and the dock know the timers by these numbers: the constants must keep them.
TEST_F(Lifecycle, TimersCarryTheInheritedIds) {
  auto* slot = AddDocklet();
  ASSERT_TRUE(WaitForLabels(slot, 2));
  // Read only after the first check has ended, since that check paints a frame too and would spoil
  // the +1. SendMessageA returns once the tick is handled, so the new value can be compared at
  // once.
  const uint32_t frame = InstanceOf(slot).icon.animationFrame;
  SendMessageA(slot->Window(), WM_TIMER, 65432, 0);
  EXPECT_EQ(InstanceOf(slot).icon.animationFrame, frame + 1) << "65432 paints the next animation frame";
  // KillTimer succeeds only for a timer that exists on this window, so its result proves the id is
  // in use.
  EXPECT_TRUE(KillTimer(slot->Window(), 20196)) << "the check timer";
  EXPECT_TRUE(KillTimer(slot->Window(), 30301)) << "the sound watch timer";
  dock_->RemoveDocklet(slot);
}

TEST_F(Lifecycle, DestroyKillsTheTimers) {
  auto* slot = AddDocklet();
  ASSERT_TRUE(WaitForLabels(slot, 2));
  HWND window = slot->Window();
  // Destroy the instance but keep the window, as a dock may: no timer of the docklet may fire.
  slot->Destroy();
  MSG message;
  DWORD start = GetTickCount();
  bool timerSeen = false;
  // Unsigned subtraction keeps the elapsed time right when the tick count wraps: from 0xFFFFFF00
  // to 0x100 is 0x200, or 512 ms.
  while (GetTickCount() - start < 1300) {
    // Timer messages are taken out but not dispatched, so a late tick is counted without reaching
    // the window procedure after the instance is gone. The id in wParam keeps other timers on the
    // window out of the result.
    while (PeekMessageA(&message, window, WM_TIMER, WM_TIMER, PM_REMOVE))
      if (message.wParam == kSoundWatchTimerId || message.wParam == kCheckTimerId ||
          message.wParam == kAnimationTimerId)
        timerSeen = true;
    Sleep(20);
  }
  EXPECT_FALSE(timerSeen);
}

}  // namespace
