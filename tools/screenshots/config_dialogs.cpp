// Every configuration dialog and the About box, opened from the context menu and filled from the
// screenshots' settings file.
#include "dialog_entries.h"
#include "resource_ids.h"
#include "scenes.h"

namespace {

using dialog_driver::Entry;

void DialogFromMenu(SceneContext& context, Entry entry) {
  DriverThread driver([&] {
    const dialog_driver::EntryOpening opening = dialog_driver::OpenEntry(entry);
    if (!opening.dialog) return;
    // The accounts dialog shows an account's settings once one is chosen.
    if (entry == Entry::kAccounts) opening.dialog.SelectListItem(IDC_ACCOUNT_LIST, 0);
    context.Capture(AreaAround({opening.dialog.Window()}));
    opening.dialog.Close();
  });
  context.slot.RightClick();
}

}  // namespace

std::vector<Scene> ConfigDialogScenes() {
  std::vector<Scene> scenes;
  for (Entry entry : dialog_driver::kEntries) {
    scenes.push_back({std::string("dialog-") + dialog_driver::InfoOf(entry).name,
                      [entry](SceneContext& c) { DialogFromMenu(c, entry); }});
  }
  return scenes;
}
