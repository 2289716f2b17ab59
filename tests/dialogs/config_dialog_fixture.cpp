#include "config_dialog_fixture.h"

#include "config_dialogs.h"
#include "image_pixels.h"

using namespace dialog_driver;

namespace {

// The Open dialog's file name box and its file type list.
constexpr int kChooserFileName = 0x47c;
constexpr int kChooserFileType = 0x470;

// Positions in the context menu: the main menu (without "New e-mails") and the "Configure" submenu.
constexpr int kConfigurePosition = 3;
constexpr int kAboutPosition = 4;

std::vector<int> MenuPath(Entry entry, bool hasMessageLines) {
  // "New e-mails" comes before the separator when any message line is listed.
  const int shift = hasMessageLines ? 1 : 0;
  switch (entry) {
    case Entry::kAccounts:
      return {kConfigurePosition + shift, 0};
    case Entry::kSmtp:
      return {kConfigurePosition + shift, 1};
    case Entry::kBehaviour:
      return {kConfigurePosition + shift, 2};
    case Entry::kImages:
      return {kConfigurePosition + shift, 3};
    case Entry::kLabel:
      return {kConfigurePosition + shift, 4};
    case Entry::kBlacklist:
      return {kConfigurePosition + shift, 5};
    case Entry::kAbout:
      return {kAboutPosition + shift};
  }
  return {};
}

void ShowDirect(DockletInstance& instance, Entry entry) {
  switch (entry) {
    case Entry::kAccounts:
      ShowAccountsDialog(instance);
      break;
    case Entry::kBehaviour:
      ShowBehaviourDialog(instance);
      break;
    case Entry::kImages:
      ShowImagesDialog(instance);
      break;
    case Entry::kLabel:
      ShowLabelDialog(instance);
      break;
    case Entry::kAbout:
      ShowAboutDialog(instance);
      break;
    case Entry::kSmtp:
      ShowSmtpDialog(instance);
      break;
    case Entry::kBlacklist:
      ShowBlacklistDialog(instance);
      break;
  }
}

}  // namespace

EntryInfo InfoOf(Entry entry) {
  switch (entry) {
    case Entry::kAccounts:
      return {"accounts", "Configure Mail-accounts"};
    case Entry::kBehaviour:
      return {"behaviour", "Configure Docklets behaviour"};
    case Entry::kImages:
      return {"images", "Configure docklets images"};
    case Entry::kLabel:
      return {"label", "Configure Docklets label"};
    case Entry::kAbout:
      return {"about", "About this docklet"};
    case Entry::kSmtp:
      return {"smtp", "Configure SMTP"};
    case Entry::kBlacklist:
      return {"blacklist", "Configure Blacklist"};
  }
  return {"", ""};
}

void ConfigDialogTest::SetUp() {
  DockFixture::SetUp();
  folder_ = test_paths::NewTempFolder("dialogs");
  settingsFile_ = folder_ + "settings.ini";
}

dockhost::DockletSlot* ConfigDialogTest::AddWithSettings(const SettingsValues& values) {
  WriteSettingsSection(settingsFile_, "Docklet", values);
  return AddDocklet(settingsFile_.c_str(), "Docklet");
}

void ConfigDialogTest::Open(dockhost::DockletSlot* slot, Entry entry, const std::function<void(HWND)>& user) {
  bool hasLines = false;
  for (const MailAccount& account : InstanceOf(slot).accounts) hasLines = hasLines || account.messageCount > 0;
  const std::vector<int> path = MenuPath(entry, hasLines);
  const char* caption = InfoOf(entry).caption;
  WhileModal([&] { ShowDirect(InstanceOf(slot), entry); },
             [&] {
               HWND dialog = WaitForDialog(caption);
               ASSERT_NE(dialog, nullptr) << caption;
               user(dialog);
             });
}

size_t ConfigDialogTest::ImagesHanded(dockhost::DockletSlot* slot) const {
  return dock_->Recorder().EventsOf(dockhost::HostCall::SetImage, slot->Window()).size();
}

std::string ConfigDialogTest::SolidPng(const std::string& name, uint32_t argb, int width, int height) {
  dockhost::RecordedImage picture;
  picture.width = width;
  picture.height = height;
  picture.argb.assign(static_cast<size_t>(width) * height, argb);
  const std::string path = folder_ + name;
  EXPECT_TRUE(dockhost::WritePng(picture, dockhost::Widen(path)));
  return path;
}

void ConfigDialogTest::AnswerImageBrowser(const std::string& path) { AnswerFileChooser("Choose an image", path); }

ConfigDialogTest::ChooserSeen ConfigDialogTest::AnswerFileChooser(const char* caption, const std::string& path) {
  ChooserSeen seen;
  HWND chooser = WaitForDialog(caption);
  EXPECT_NE(chooser, nullptr) << caption;
  if (!chooser) return seen;
  seen.fileName = Text(chooser, kChooserFileName);
  HWND types = GetDlgItem(chooser, kChooserFileType);
  const LRESULT shown = SendMessageA(types, CB_GETCURSEL, 0, 0);
  if (shown >= 0) {
    std::string text(static_cast<size_t>(SendMessageA(types, CB_GETLBTEXTLEN, shown, 0)) + 1, '\0');
    text.resize(static_cast<size_t>(SendMessageA(types, CB_GETLBTEXT, shown, reinterpret_cast<LPARAM>(text.data()))));
    seen.filter = text;
  }
  if (path.empty()) {
    Click(chooser, IDCANCEL);
  } else {
    SetText(chooser, kChooserFileName, path);
    Click(chooser, IDOK);
  }
  EXPECT_TRUE(WaitUntilGone(chooser)) << caption;
  return seen;
}
