// Destroying a docklet while its check waits for a server that never answers.
// Winsock before anything that includes windows.h.
#include <winsock2.h>

#include <gtest/gtest.h>

#include "dock_fixture.h"
#include "process_census.h"
#include "settings_section.h"
#include "silent_server.h"

namespace {

class Destroy : public DockFixture {
 protected:
  std::string SettingsWithSilentAccount() {
    const std::string file = test_paths::NewTempFolder("destroy") + "settings.ini";
    SettingsValues values = {{"AccountsCount", "1"}, {"Animation", "0"}};
    for (auto& kv : AccountKeys(1, "Silent", "127.0.0.1", server_.Port())) values.push_back(kv);
    WriteSettingsSection(file, "Docklet", values);
    return file;
  }
  bool Loaded(const char* file) const {
    return GetModuleHandleA((test_paths::DockletFolder() + file).c_str()) != nullptr;
  }

  SilentServer server_;
};

TEST_F(Destroy, ReturnsAtOnceAndTheModulesStayUntilTheWorkerIsDone) {
  const std::string settings = SettingsWithSilentAccount();
  auto* slot = AddDocklet(settings.c_str(), "Docklet");
  ASSERT_TRUE(dock_->PumpUntil([&] { return server_.Connections() == 1; }, 5000)) << "the check never connected";
  ASSERT_NE(InstanceOf(slot).worker, nullptr);

  const DWORD start = GetTickCount();
  dock_->RemoveDocklet(slot);
  EXPECT_LT(GetTickCount() - start, 100u);

  // The dock unloads the docklet; the worker, still waiting inside CheckMail, keeps both modules.
  dock_->UnloadModule(module_);
  EXPECT_TRUE(Loaded("postwren.dll"));
  EXPECT_TRUE(Loaded("postwren.func"));

  // Once the server hangs up, the worker ends and takes the docklet module with it. (The mail library
  // stays: it keeps itself loaded for the process.)
  const size_t eventsBefore = dock_->Recorder().Events().size();
  server_.HangUp();
  EXPECT_TRUE(dock_->PumpUntil([&] { return !Loaded("postwren.dll"); }, 10000));
  EXPECT_EQ(dock_->Recorder().Events().size(), eventsBefore) << "an ended check touched the dock";
}

TEST_F(Destroy, HundredCyclesLeaveNoThreadsOrHandlesBehind) {
  const std::string settings = SettingsWithSilentAccount();
  auto cycle = [&](int round) {
    auto* slot = AddDocklet(settings.c_str(), "Docklet");
    // Every other docklet goes while its check waits, the others after it failed.
    if (round % 2) {
      dock_->PumpUntil(
          [&] {
            server_.HangUp();
            return Labels(slot).size() >= 2;
          },
          5000);
    }
    dock_->RemoveDocklet(slot);
    server_.HangUp();
  };
  auto settle = [&] {
    dock_->PumpUntil([&] { return !GetModuleHandleA((test_paths::DockletFolder() + "postwren.func").c_str()); }, 10000);
    dock_->PumpFor(200);
  };
  for (int round = 0; round < 4; ++round) cycle(round);  // first loads create what stays for the process
  settle();
  const int threads = process_census::Threads(), handles = process_census::Handles();
  for (int round = 0; round < 100; ++round) cycle(round);
  settle();
  EXPECT_LE(process_census::Threads(), threads);
  EXPECT_LE(process_census::Handles(), handles + 2) << "handles grew over 100 create/destroy cycles";
}

}  // namespace
