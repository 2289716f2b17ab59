// Every configuration dialog and the About box, opened from the context menu and filled from the
// screenshots' settings file.
#include "dialog_driver.h"
#include "menu_driver.h"
#include "resource_ids.h"
#include "scenes.h"

namespace {

void DialogFromMenu(SceneContext& context, const std::string& name, const std::vector<std::string>& menuPath,
                    const char* caption, void (*prepare)(const dialog_driver::Dialog&) = nullptr) {
  DriverThread driver([&] {
    dialog_driver::MenuDriver menu;
    if (!menu.WaitOpen() || !menu.Choose(menuPath)) return;
    dialog_driver::Dialog dialog = dialog_driver::WaitForDialog(caption);
    if (!dialog) return;
    if (prepare) prepare(dialog);
    context.Capture(name, AreaAround({dialog.Window()}));
    dialog.Close();
  });
  context.slot.RightClick();
}

}  // namespace

std::vector<Scene> ConfigDialogScenes() {
  return {
      {"dialog-accounts",
       [](SceneContext& c) {
         DialogFromMenu(c, "dialog-accounts", {"Configure", "e-mailaccounts..."}, "Configure Mail-accounts",
                        [](const dialog_driver::Dialog& d) { d.SelectListItem(IDC_ACCOUNT_LIST, 0); });
       }},
      {"dialog-behaviour",
       [](SceneContext& c) {
         DialogFromMenu(c, "dialog-behaviour", {"Configure", "docklets behaviour..."}, "Configure Docklets behaviour");
       }},
      {"dialog-images",
       [](SceneContext& c) {
         DialogFromMenu(c, "dialog-images", {"Configure", "docklets images..."}, "Configure docklets images");
       }},
      {"dialog-label",
       [](SceneContext& c) {
         DialogFromMenu(c, "dialog-label", {"Configure", "docklets label..."}, "Configure Docklets label");
       }},
      {"dialog-about",
       [](SceneContext& c) { DialogFromMenu(c, "dialog-about", {"About this docklet..."}, "About this docklet"); }},
      {"dialog-smtp",
       [](SceneContext& c) {
         DialogFromMenu(c, "dialog-smtp", {"Configure", "SMTP..."}, "Configure SMTP");
       }},
      {"dialog-blacklist",
       [](SceneContext& c) {
         DialogFromMenu(c, "dialog-blacklist", {"Configure", "blacklist..."}, "Configure Blacklist");
       }},
  };
}
