// A damaged or hand-edited settings file still gives a working docklet, quickly.
#include <gtest/gtest.h>

#include "dock_fixture.h"
#include "settings_section.h"
#include "settings_table.h"

namespace {

class DamagedSettings : public DockFixture {};

// An absurd account count: creation reads as many accounts as the bound allows instead of running out
// of memory (which left OnCreate returning nothing and the dock without the docklet).
TEST_F(DamagedSettings, AnAbsurdAccountCountCreatesTheBoundedNumberOfAccounts) {
  const std::string file = test_paths::NewTempFolder("damaged") + "settings.ini";
  WriteSettingsSection(file, "Docklet", {{"AccountsCount", "20000"}, {"MailName1", "First"}});
  auto* slot = AddDocklet(file.c_str(), "Docklet");
  ASSERT_NE(slot->Instance(), nullptr) << "OnCreate failed";
  const DockletInstance& instance = InstanceOf(slot);
  ASSERT_EQ(instance.accounts.size(), static_cast<size_t>(kMaxAccounts));
  EXPECT_STREQ(instance.accounts[0].name, "First");
  EXPECT_STREQ(instance.accounts[1].name, "Unnamed account");
  dock_->RemoveDocklet(slot);
}

}  // namespace
