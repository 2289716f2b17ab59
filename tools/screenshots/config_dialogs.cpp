// Every configuration dialog and the About box, opened from the context menu and filled from the
// screenshots' settings file; and the accounts dialog once more with an account signed in with its
// provider.
#include "dialog_entries.h"
#include "dpapi_protector.h"
#include "password_codec.h"
#include "resource_ids.h"
#include "scenes.h"
#include "settings_section.h"

namespace {

using dialog_driver::Entry;

// Opens the entry's dialog from the docklet's menu; the accounts dialog shows the settings of the
// account at `account` in its list.
void DialogFromMenu(SceneContext& context, dockhost::DockletSlot& slot, Entry entry, int account = 0) {
  DriverThread driver([&] {
    const dialog_driver::EntryOpening opening = dialog_driver::OpenEntry(entry);
    if (!opening.dialog) return;
    if (entry == Entry::kAccounts) opening.dialog.SelectListItem(IDC_ACCOUNT_LIST, account);
    context.Capture(AreaAround({opening.dialog.Window()}));
    opening.dialog.Close();
  });
  slot.RightClick();
}

// The screenshots' settings with one more account, signed in with its provider as the accounts
// dialog leaves it: a registration, and a refresh token stored protected. Its issuer is on loopback
// where nothing answers, so the docklet's checks of it fail at once and ask no one elsewhere. Returns
// the account's position in the list, -1 when the copy could not be made.
int WriteSignedInSettings(const std::string& from, const std::string& to) {
  if (!CopyFileA(from.c_str(), to.c_str(), FALSE)) return -1;
  const int count = static_cast<int>(GetPrivateProfileIntA("Docklet", "AccountsCount", 0, to.c_str()));
  const int n = count + 1;
  DpapiProtector protector;
  const std::string storedToken = EncodeStoredPassword("refresh token of the screenshots", protector);
  SettingsValues values = AccountKeys(n, "Office", "imaps://127.0.0.1", 993, "ann@example.org");
  const std::string i = std::to_string(n);
  values.push_back({"MailSignInIssuer" + i, "https://127.0.0.1:9"});
  values.push_back({"MailSignInClientId" + i, "screenshots-registration"});
  values.push_back({"MailSignInToken" + i, storedToken});
  values.push_back({"AccountsCount", std::to_string(n)});
  WriteSettingsSection(to, "Docklet", values);
  return count;
}

// The accounts dialog of a docklet of its own whose last account is signed in: its password field
// shows the masked placeholder, and the status line says it is signed in.
void SignedInAccount(SceneContext& context) {
  char folder[MAX_PATH] = {};
  GetTempPathA(sizeof folder, folder);
  const std::string settings = std::string(folder) + "postwren-screenshots-signed-in.ini";
  const int account = WriteSignedInSettings(context.settingsFile, settings);
  if (account < 0) return;
  dockhost::DockletSlot* slot = context.dock.AddDocklet(context.slot.Module(), settings.c_str(), "Docklet", 300, 60);
  if (slot) {
    // Its first check over (the label left "Checking..."), as the user would find it.
    context.dock.PumpUntil([&] { return context.dock.Recorder().Labels(slot->Window()).size() >= 2; }, 30000);
    DialogFromMenu(context, *slot, Entry::kAccounts, account);
    context.dock.RemoveDocklet(slot);
  }
  DeleteFileA(settings.c_str());
}

}  // namespace

std::vector<Scene> ConfigDialogScenes() {
  std::vector<Scene> scenes;
  for (Entry entry : dialog_driver::kEntries) {
    scenes.push_back({std::string("dialog-") + dialog_driver::InfoOf(entry).name,
                      [entry](SceneContext& c) { DialogFromMenu(c, c.slot, entry); }});
  }
  scenes.push_back({"dialog-accounts-signed-in", &SignedInAccount});
  return scenes;
}
