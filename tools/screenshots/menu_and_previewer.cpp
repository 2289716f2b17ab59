// The context menu with its submenus open, and the previewer with an account chosen and a message fetched.
#include "dialog_driver.h"
#include "menu_driver.h"
#include "resource_ids.h"
#include "scenes.h"

namespace {

// Right-clicks the docklet with the cursor on its icon and captures the menu with `path` open.
void MenuWithOpen(SceneContext& context, const std::vector<std::string>& path) {
  RECT docklet{};
  GetWindowRect(context.slot.Window(), &docklet);
  SetCursorPos(docklet.left + 150, docklet.top + 64);
  DriverThread driver([&] {
    dialog_driver::MenuDriver menu;
    if (!menu.WaitOpen()) return;
    // A submenu that did not open (an item renamed, say) would give a picture of the wrong menu: the
    // scene then captures nothing and fails.
    if (menu.Open(path)) {
      std::vector<HWND> windows = menu.OpenWindows();
      windows.push_back(context.slot.Window());
      context.Capture(AreaAround(windows));
    }
    menu.Dismiss();
  });
  context.slot.RightClick();
}

void PreviewerWithMessage(SceneContext& context) {
  DriverThread driver([&] {
    dialog_driver::Dialog previewer = dialog_driver::WaitForDialog("E-mail previewer");
    if (!previewer) return;
    previewer.SelectComboItem(IDC_PREVIEWER_ACCOUNTS, 0);
    previewer.SelectListItem(IDC_PREVIEWER_MESSAGES, 0);
    if (previewer.Click(IDC_PREVIEWER_GET))
      dialog_driver::WaitFor([&] { return previewer.Enabled(IDC_PREVIEWER_GET); }, 30000);
    context.Capture(AreaAround({previewer.Window()}));
    previewer.MoveTo(120, 80, 760, 520);
    context.Capture(AreaAround({previewer.Window()}), "-resized");
    previewer.Close();
  });
  context.slot.LeftClick();
}

}  // namespace

std::vector<Scene> MenuAndPreviewerScenes() {
  return {
      {"menu-new-emails",
       [](SceneContext& c) {
         MenuWithOpen(c, {"New e-mails", "Work"});
       }},
      {"menu-configure", [](SceneContext& c) { MenuWithOpen(c, {"Configure"}); }},
      {"previewer", &PreviewerWithMessage},
  };
}
