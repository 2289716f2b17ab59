// The right click in the stand-in dock: the real menu of TrackPopupMenu, driven by keyboard from a
// second thread, and what each kind of command does.
#include "mailbox_dock_fixture.h"
#include "menu_driver.h"

namespace {

using dialog_driver::MenuDriver;

// Dovecot users only this executable changes.
constexpr char kWorkUser[] = "scratch6";
constexpr char kHomeUser[] = "scratch7";

// Separators become "-", so that one comparison covers the texts, their order and the grouping.
std::vector<std::string> Texts(const std::vector<dialog_driver::MenuItem>& items) {
  std::vector<std::string> texts;
  for (const auto& item : items) texts.push_back(item.separator ? "-" : item.text);
  return texts;
}

class RightClick : public MailboxDockFixture {
 protected:
  RightClick() : MailboxDockFixture(kWorkUser, kHomeUser) {}
  // The values of the lock calls in order: {1, 0} means locked once and then released once, with
  // no call left over.
  std::vector<int> Locks(dockhost::DockletSlot* slot) const {
    std::vector<int> locks;
    for (const auto& event : dock_->Recorder().EventsOf(dockhost::HostCall::kLockMouseEffect, slot->Window()))
      locks.push_back(event.value);
    return locks;
  }
};

TEST_F(RightClick, ShowsTheLinesOfTheLastCheckAtTheCursorWithTheMouseEffectLockedMeanwhile) {
  auto* slot = AddMailDocklet();
  // The menu is expected to open with its top left corner at this point, which is compared with
  // its window rectangle below.
  SetCursorPos(300, 200);
  std::vector<std::string> main, work;
  bool lockedWhileOpen = false;
  RECT menuRect{};
  // The driver has to run before RightClick is called, because that call does not return while the
  // menu is open.
  DriverThread driver([&] {
    MenuDriver menu;
    // A failed ASSERT leaves only this lambda; the test body goes on and makes its own checks.
    ASSERT_TRUE(menu.WaitOpen());
    lockedWhileOpen = slot->MouseEffectLocked();
    const std::vector<HWND> windows = menu.OpenWindows();
    ASSERT_FALSE(windows.empty());
    GetWindowRect(windows[0], &menuRect);
    // Read before the submenu is opened, since Items() then gives the lines of the submenu.
    main = Texts(menu.Items());
    if (menu.Open({"New e-mails", "Work"})) work = Texts(menu.Items());
    EXPECT_TRUE(menu.Dismiss());
  });
  const size_t labels = Labels(slot).size();
  EXPECT_TRUE(slot->RightClick());
  // The variables filled by the driver are plain locals without a lock, so they may be read only
  // after the join.
  driver.Join();
  EXPECT_EQ(main, (std::vector<std::string>{"Check for new e-mails now", "Show e-mail previewer...", "New e-mails", "-",
                                            "Configure", "About this docklet..."}));
  EXPECT_EQ(work, (std::vector<std::string>{LineOf(0), LineOf(1), LineOf(2)}));
  EXPECT_TRUE(lockedWhileOpen);
  EXPECT_EQ(Locks(slot), (std::vector<int>{1, 0}));
  EXPECT_FALSE(slot->MouseEffectLocked());
  EXPECT_EQ(menuRect.left, 300);
  EXPECT_EQ(menuRect.top, 200);
  EXPECT_EQ(Labels(slot).size(), labels) << "a dismissed menu did something";
}

TEST_F(RightClick, CarriesOutTheChosenCommandOnceTheMenuHasGone) {
  const struct {
    const char* name;
    std::vector<std::string> path;
    bool checks;
    bool opensPreviewer;
  } kCases[] = {
      {"check now", {"Check for new e-mails now"}, true, false},
      {"the previewer, whatever the left click's setting", {"Show e-mail previewer..."}, false, true},
      {"a message line", {"New e-mails", "Work", LineOf(1)}, false, false},
      {"a configuration entry without its dialog yet", {"Configure", "blacklist..."}, false, false},
  };
  // With Emailviewer off a left click would not open the previewer, so the second case shows that
  // the menu command does not depend on that setting.
  auto* slot = AddMailDocklet({{"Emailviewer", "0"}});
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    // Starts each case with an empty record, so the locks and labels below belong to this command
    // alone.
    dock_->Recorder().Clear();
    // lockedWithPreviewer starts as true, so the check below fails if the driver never gets as far
    // as reading the real state.
    bool chosen = false, previewerOpened = false, lockedWithPreviewer = true;
    DriverThread driver([&] {
      MenuDriver menu;
      ASSERT_TRUE(menu.WaitOpen());
      chosen = menu.Choose(c.path);
      // Closes the menu if the entry was not found; otherwise RightClick would keep waiting for
      // it.
      if (!chosen) menu.Dismiss();
      if (!c.opensPreviewer) return;
      dialog_driver::Dialog previewer = dialog_driver::WaitForDialog("E-mail previewer");
      previewerOpened = previewer.Valid();
      lockedWithPreviewer = slot->MouseEffectLocked();
      EXPECT_EQ(previewer.ComboItems(IDC_PREVIEWER_ACCOUNTS).size(), 2u);
      previewer.Close();
    });
    EXPECT_TRUE(slot->RightClick());
    driver.Join();
    EXPECT_TRUE(chosen);
    EXPECT_EQ(previewerOpened, c.opensPreviewer);
    if (c.opensPreviewer) {
      EXPECT_FALSE(lockedWithPreviewer) << "the mouse effect was still held by the dialog";
    }
    EXPECT_EQ(Locks(slot), (std::vector<int>{1, 0}));
    if (c.checks) {
      ASSERT_TRUE(WaitForLabels(slot, 2));
      EXPECT_EQ(Labels(slot)[0], "Checking for new e-mails...");
    } else {
      // Gives a check started by mistake time to set its first label.
      dock_->PumpFor(300);
      EXPECT_TRUE(Labels(slot).empty()) << "no check was asked for";
    }
    // No command may remove mail: the three messages must still be on the server after every case.
    EXPECT_EQ(SubjectsOnServer().size(), 3u);
  }
}

}  // namespace
