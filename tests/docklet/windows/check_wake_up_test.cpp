// A check whose wake-ups can't reach the user-interface thread still ends: the sound watch tick finds
// the check over (after a failed post the worker stops asking; without a window it never posts), and
// the next check can start.
#include <gtest/gtest.h>

#include "check_cycle.h"
#include "dock_fixture.h"

namespace {

class CheckWakeUps : public DockFixture {};

struct LostWakeUps {
  const char* name;
  bool keepStaleHandle;  // the window is gone but the instance still names it (posts fail), or none at all
};

TEST_F(CheckWakeUps, ACheckWhoseWakeUpsAreLostEndsAndTheNextOneStarts) {
  for (const LostWakeUps c : {LostWakeUps{"posts fail", true}, LostWakeUps{"no notify window", false}}) {
    auto* slot = AddDocklet();
    ASSERT_TRUE(WaitForLabels(slot, 2)) << c.name;
    DockletInstance& instance = InstanceOf(slot);
    if (c.keepStaleHandle)
      DestroyWindow(instance.notifyWindow.get());
    else
      instance.notifyWindow.reset();

    Tick(slot, kCheckTimerId);
    ASSERT_EQ(Labels(slot).size(), 3u) << c.name;
    EXPECT_EQ(Labels(slot).back(), "Checking for new e-mails...") << c.name;
    ASSERT_TRUE(WaitForLabels(slot, 4, 5000)) << c.name << ": the label stays \"Checking for new e-mails...\"";
    EXPECT_EQ(Labels(slot).back(), "no new e-mails") << c.name;
    EXPECT_EQ(instance.worker, nullptr) << c.name;

    Tick(slot, kCheckTimerId);
    EXPECT_TRUE(WaitForLabels(slot, 6, 5000)) << c.name << ": a later check is dropped";
    if (c.keepStaleHandle) instance.notifyWindow.release();  // already destroyed above
    dock_->RemoveDocklet(slot);
  }
}

}  // namespace
