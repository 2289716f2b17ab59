// What the dock's messages and clicks make the docklet do.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "dialog_driver.h"
#include "dock_fixture.h"
#include "settings_section.h"

namespace {

class Dispatch : public DockFixture {};

TEST_F(Dispatch, TimersOtherThanTheDockletsOwnChangeNothing) {
  auto* slot = AddDocklet();
  // Lets the check made at creation finish first; its labels would otherwise raise the event count
  // taken next.
  ASSERT_TRUE(WaitForLabels(slot, 2));
  const size_t events = dock_->Recorder().Events().size();
  const uint32_t frame = InstanceOf(slot).icon.animationFrame;
  for (UINT_PTR id : {UINT_PTR{0}, UINT_PTR{1}, UINT_PTR{20195}, UINT_PTR{30302}, UINT_PTR{65431}, UINT_PTR{65433}})
    Tick(slot, id);
  SendMessageA(slot->Window(), WM_USER + 5, 20196, 0);  // not a timer: ignored
  dock_->PumpFor(50);
  EXPECT_EQ(dock_->Recorder().Events().size(), events);
  // Compared as well as the events, because the frame number could move on without an image being
  // sent to the dock.
  EXPECT_EQ(InstanceOf(slot).icon.animationFrame, frame);
}

TEST_F(Dispatch, CheckTimerAndAnimationTimerDoTheirWork) {
  auto* slot = AddDocklet();
  ASSERT_TRUE(WaitForLabels(slot, 2));
  Tick(slot, kCheckTimerId);
  ASSERT_TRUE(WaitForLabels(slot, 4));
  // Labels 0 and 1 belong to the check at creation, so index 2 is the first one caused by the
  // tick.
  EXPECT_EQ(Labels(slot)[2], "Checking for new e-mails...");
  const int images = dock_->Recorder().ImageCount();
  Tick(slot, kAnimationTimerId);
  // Nothing is pumped in between: one tick draws exactly one image before it returns.
  EXPECT_EQ(dock_->Recorder().ImageCount(), images + 1);
}

TEST_F(Dispatch, CtrlClickChecksEvenWhenTheClickWouldLaunch) {
  const std::string folder = test_paths::NewTempFolder("ctrl");
  const std::string settings = folder + "settings.ini", output = folder + "launched.txt";
  // With the previewer off and a program set, a plain click would launch the probe, which creates
  // the output file. That file is the evidence of a launch.
  WriteSettingsSection(settings, "Docklet",
                       {{"Emailviewer", "0"}, {"AppToStart", test_paths::FromLinux(LAUNCH_PROBE)}, {"Params", output}});
  auto* slot = AddDocklet(settings.c_str(), "Docklet");
  ASSERT_TRUE(WaitForLabels(slot, 2));
  // An injected key shows in GetAsyncKeyState only while a window of this process is in front.
  HWND front = CreateWindowExA(0, "STATIC", "front", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 200, 100, nullptr, nullptr,
                               nullptr, nullptr);
  SetForegroundWindow(front);
  SetFocus(front);
  dock_->PumpFor(100);
  INPUT key{};
  key.type = INPUT_KEYBOARD;
  key.ki.wVk = VK_CONTROL;
  ASSERT_EQ(SendInput(1, &key, sizeof key), 1u);
  // Injected input arrives with a delay. The high bit 0x8000 says that the key is down at this
  // moment, which the click below depends on.
  dock_->PumpUntil([] { return (GetAsyncKeyState(VK_CONTROL) & 0x8000) != 0; }, 1000);
  EXPECT_TRUE(slot->LeftClick());
  // Releases the key before anything else is checked; it would otherwise stay down and turn later
  // clicks into Ctrl clicks.
  key.ki.dwFlags = KEYEVENTF_KEYUP;
  SendInput(1, &key, sizeof key);
  DestroyWindow(front);
  ASSERT_TRUE(WaitForLabels(slot, 4));
  EXPECT_EQ(Labels(slot)[2], "Checking for new e-mails...");
  // Leaves time for a wrong launch to create the file. INVALID_FILE_ATTRIBUTES below means that it
  // does not exist.
  dock_->PumpFor(500);
  EXPECT_EQ(GetFileAttributesA(output.c_str()), INVALID_FILE_ATTRIBUTES) << "Ctrl + click launched the program";
}

TEST_F(Dispatch, LeftClickLaunchesTheProgramWithItsParameters) {
  const std::string folder = test_paths::NewTempFolder("launch");
  const std::string settings = folder + "settings.ini", output = folder + "launched.txt";
  const std::string probe = test_paths::FromLinux(LAUNCH_PROBE);
  // The quotes keep the path one argument even if it holds blanks. The probe uses it as its file
  // name and writes only the arguments after it, hence the two expected below.
  WriteSettingsSection(settings, "Docklet",
                       {{"Emailviewer", "0"}, {"AppToStart", probe}, {"Params", "\"" + output + "\" --inbox second"}});
  auto* slot = AddDocklet(settings.c_str(), "Docklet");
  EXPECT_TRUE(slot->LeftClick());
  ASSERT_TRUE(dock_->PumpUntil([&] { return GetFileAttributesA(output.c_str()) != INVALID_FILE_ATTRIBUTES; }, 15000));
  // The file exists as soon as the probe opens it, so this gives the probe time to finish writing
  // before the text is read.
  dock_->PumpFor(300);
  std::ifstream in(output);
  std::stringstream text;
  text << in.rdbuf();
  // The program is expected to start in its own folder: its path up to, but without, the last
  // backslash.
  const std::string probeFolder = probe.substr(0, probe.find_last_of('\\'));
  EXPECT_NE(text.str().find("arg=--inbox\narg=second\n"), std::string::npos) << text.str();
  EXPECT_NE(text.str().find("cwd=" + probeFolder), std::string::npos) << text.str();
}

TEST_F(Dispatch, LeftClickWithThePreviewerOnOpensItAndLaunchesNothing) {
  const std::string folder = test_paths::NewTempFolder("nolaunch");
  const std::string settings = folder + "settings.ini", output = folder + "launched.txt";
  // Emailviewer is left out on purpose of the section: its default counts as on, and the program
  // set here must then not be started.
  WriteSettingsSection(settings, "Docklet",
                       {{"AppToStart", test_paths::FromLinux(LAUNCH_PROBE)}, {"Params", "\"" + output + "\""}});
  auto* viewer = AddDocklet(settings.c_str(), "Docklet");
  bool opened = false;
  // The dialog has to be closed from a second thread, since LeftClick holds this one until then.
  DriverThread driver([&] {
    dialog_driver::Dialog previewer = dialog_driver::WaitForDialog("E-mail previewer");
    opened = previewer.Valid();
    previewer.Close();
  });
  EXPECT_TRUE(viewer->LeftClick());  // returns once the previewer has closed
  driver.Join();
  EXPECT_TRUE(opened);
  // A second section in the same file, with the previewer off and no program: the click is still
  // accepted but has nothing to start.
  WriteSettingsSection(settings, "Empty", {{"Emailviewer", "0"}});
  auto* empty = AddDocklet(settings.c_str(), "Empty");
  EXPECT_TRUE(empty->LeftClick());
  // One wait covers both docklets, as neither click may have created the output file.
  dock_->PumpFor(1500);
  EXPECT_EQ(GetFileAttributesA(output.c_str()), INVALID_FILE_ATTRIBUTES);
}

}  // namespace
