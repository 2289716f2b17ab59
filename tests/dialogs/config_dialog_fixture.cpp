/*
 * Drives a docklet's configuration dialogs through the dock: settings are written to a file in a
 * fresh temporary folder, the docklet is created from that file, and its menu is opened by a right
 * click. The right click runs on the test's thread while a second thread chooses the entry and
 * works the dialog, and the two are joined before a test looks at the results. The rest lets tests
 * wait for the docklet's check, count its images, make pictures, read settings back and answer
 * file choosers.
 */
#include "config_dialog_fixture.h"

#include "image_pixels.h"

using namespace dialog_driver;

namespace {

// The Open dialog's file name box and its file type list.
constexpr int kChooserFileName = 0x47c;
constexpr int kChooserFileType = 0x470;

}  // namespace

void ConfigDialogTest::SetUp() {
  DockFixture::SetUp();
  folder_ = test_paths::NewTempFolder("dialogs");
  settingsFile_ = folder_ + "settings.ini";
}

dockhost::DockletSlot* ConfigDialogTest::AddWithSettings(const SettingsValues& values) {
  WriteSettingsSection(settingsFile_, "Docklet", values);
  return AddDocklet(settingsFile_.c_str(), "Docklet");
}

void ConfigDialogTest::Open(dockhost::DockletSlot* slot, Entry entry, const std::function<void(const Dialog&)>& user) {
  const EntryInfo info = InfoOf(entry);
  // A failed ASSERT here leaves only this lambda: `user` is not run without a dialog, and Open
  // itself goes on to the join.
  DriverThread driver([&] {
    const EntryOpening opening = OpenEntry(entry);
    ASSERT_TRUE(opening.menuShown) << "no menu for " << info.name;
    ASSERT_TRUE(opening.chosen) << "menu entry for " << info.name;
    ASSERT_TRUE(opening.dialog) << info.caption;
    user(opening.dialog);
  });
  // Between two clicks the dock's own loop runs, as it does between a user's clicks: whatever the last
  // dialog left in the queue (its keys' ends) goes before the menu's loop starts.
  dock_->PumpFor(20);
  EXPECT_EQ(slot->RightClick(), TRUE);
  // The lambda holds references to this call's locals and to `user`, so the thread must end before
  // Open returns.
  driver.Join();
}

void ConfigDialogTest::WaitForCheckEnd(dockhost::DockletSlot* slot) {
  EXPECT_TRUE(dock_->PumpUntil([&] { return InstanceOf(slot).worker == nullptr; }, 20000));
}

size_t ConfigDialogTest::ImagesHanded(dockhost::DockletSlot* slot) const {
  return dock_->Recorder().EventsOf(dockhost::HostCall::kSetImage, slot->Window()).size();
}

std::string ConfigDialogTest::SolidPng(const std::string& name, uint32_t argb, int width, int height) {
  dockhost::RecordedImage picture;
  picture.width = width;
  picture.height = height;
  // The cast comes before the multiplication, so the product is computed as size_t and not as int.
  picture.argb.assign(static_cast<size_t>(width) * height, argb);
  const std::string path = folder_ + name;
  EXPECT_TRUE(dockhost::WritePng(picture, dockhost::Widen(path)));
  return path;
}

// The default "(missing)" tells an absent key from one with an empty value. Values longer than
// 2047 characters come back cut.
std::string ConfigDialogTest::ReadKey(const char* key) const {
  char value[2048] = {};
  GetPrivateProfileStringA("Docklet", key, "(missing)", value, sizeof value, settingsFile_.c_str());
  return value;
}

ConfigDialogTest::ChooserSeen ConfigDialogTest::AnswerFileChooser(const char* caption, const std::string& path) {
  ChooserSeen seen;
  Dialog chooser = WaitForDialog(caption);
  EXPECT_TRUE(chooser) << caption;
  if (!chooser) return seen;
  seen.seen = true;
  // What the chooser shows has to be read before it is answered, because its controls go with it.
  seen.fileName = chooser.Text(kChooserFileName);
  const int shown = chooser.ComboSelection(kChooserFileType);
  const std::vector<std::string> types = chooser.ComboItems(kChooserFileType);
  // With no selection, or one outside the list, fileType stays empty, and the caller's comparison
  // fails instead of a bad index being read.
  if (shown >= 0 && static_cast<size_t>(shown) < types.size()) seen.fileType = types[static_cast<size_t>(shown)];
  if (path.empty()) {
    chooser.Click(IDCANCEL);
  } else {
    chooser.SetText(kChooserFileName, path);
    chooser.Click(IDOK);
  }
  EXPECT_TRUE(WaitUntilGone(chooser.Window())) << caption;
  return seen;
}
