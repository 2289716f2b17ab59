/*
 * Builds the right-click menu from the accounts, shows it and passes the picked id to
 * RunMenuCommand. Each submenu is owned by a UniqueMenu until it has been appended, after which
 * its parent menu owns it. While the menu is up messages keep running, so the instance may be
 * destroyed before TrackPopupMenu returns.
 */
#include "context_menu.h"

#include "host.h"
#include "instance.h"
#include "menu_commands.h"
#include "message_lines.h"
#include "modal_scope.h"

namespace {

void AppendSubmenu(HMENU menu, win::UniqueMenu submenu, const std::string& text) {
  // Released only on success; if appending fails, the submenu is still destroyed here.
  if (AppendMenuA(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(submenu.get()), text.c_str()))
    submenu.release();  // the menu owns it now
}

win::UniqueMenu BuildConfigureMenu() {
  win::UniqueMenu menu(CreatePopupMenu());
  AppendMenuA(menu.get(), MF_STRING, kCommandAccounts, "e-mailaccounts...");
  AppendMenuA(menu.get(), MF_STRING, kCommandSmtp, "SMTP...");
  AppendMenuA(menu.get(), MF_STRING, kCommandBehaviour, "docklets behaviour...");
  AppendMenuA(menu.get(), MF_STRING, kCommandImages, "docklets images...");
  AppendMenuA(menu.get(), MF_STRING, kCommandLabel, "docklets label...");
  AppendMenuA(menu.get(), MF_STRING, kCommandBlacklist, "blacklist...");
  return menu;
}

}  // namespace

win::UniqueMenu BuildContextMenu(const std::vector<MailAccount>& accounts) {
  win::UniqueMenu menu(CreatePopupMenu());
  if (!menu) return menu;
  AppendMenuA(menu.get(), MF_STRING, kCommandCheckNow, "Check for new e-mails now");
  AppendMenuA(menu.get(), MF_STRING, kCommandPreviewer, "Show e-mail previewer...");

  win::UniqueMenu newMail(CreatePopupMenu());
  // Ids run on across accounts: with a first id of 30, accounts with two and three lines get 30 to
  // 31 and 32 to 34.
  UINT next = kFirstMessageLineCommand;
  for (const MailAccount& account : accounts) {
    if (account.messageCount <= 0) continue;
    const std::vector<std::string> lines = StoredLines(account);
    if (lines.empty()) continue;  // a count without stored lines: nothing to show
    win::UniqueMenu accountMenu(CreatePopupMenu());
    for (const std::string& line : lines) AppendMenuA(accountMenu.get(), MF_STRING, next++, MenuItemText(line).c_str());
    AppendSubmenu(newMail.get(), std::move(accountMenu), MenuItemText(account.name));
  }
  // An unmoved counter means no line was added; the empty submenu is then left out and freed on
  // return.
  if (next > kFirstMessageLineCommand) AppendSubmenu(menu.get(), std::move(newMail), "New e-mails");

  AppendMenuA(menu.get(), MF_SEPARATOR, 0, nullptr);
  AppendSubmenu(menu.get(), BuildConfigureMenu(), "Configure");
  AppendMenuA(menu.get(), MF_STRING, kCommandAbout, "About this docklet...");
  return menu;
}

void ShowContextMenu(DockletInstance& instance) {
  win::UniqueMenu menu = BuildContextMenu(instance.accounts);
  if (!menu) return;
  POINT cursor{};
  GetCursorPos(&cursor);
  UINT command = 0;
  {
    ModalScope scope(instance);
    host::LockMouseEffect(instance.hwndDocklet, true);
    instance.menuOpen = true;
    // TPM_RETURNCMD makes the call return the chosen id instead of posting WM_COMMAND, and 0 when
    // the menu is dismissed.
    command = static_cast<UINT>(
        TrackPopupMenu(menu.get(), TPM_RETURNCMD, cursor.x, cursor.y, 0, instance.hwndDocklet, nullptr));
    // Must come before the two resets below, which both use the instance.
    if (!scope.InstanceAlive()) return;  // destroyed while the menu was up (the menu was ended)
    instance.menuOpen = false;
    host::LockMouseEffect(instance.hwndDocklet, false);
  }
  menu.reset();
  RunMenuCommand(instance, command);
}
