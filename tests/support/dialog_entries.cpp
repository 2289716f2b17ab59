/*
 * Ties each Entry to its menu texts and dialog caption and uses them to open the dialog by
 * keyboard. The menu texts must equal the menu's items exactly, since MenuDriver compares whole
 * strings.
 */
#include "dialog_entries.h"

#include "menu_driver.h"

namespace dialog_driver {

EntryInfo InfoOf(Entry entry) {
  switch (entry) {
    case Entry::kAccounts:
      return {"accounts", {"Configure", "e-mailaccounts..."}, "Configure Mail-accounts"};
    case Entry::kBehaviour:
      return {"behaviour", {"Configure", "docklets behaviour..."}, "Configure Docklets behaviour"};
    case Entry::kImages:
      return {"images", {"Configure", "docklets images..."}, "Configure docklets images"};
    case Entry::kLabel:
      return {"label", {"Configure", "docklets label..."}, "Configure Docklets label"};
    case Entry::kAbout:
      return {"about", {"About this docklet..."}, "About this docklet"};
    case Entry::kSmtp:
      return {"smtp", {"Configure", "SMTP..."}, "Configure SMTP"};
    case Entry::kBlacklist:
      return {"blacklist", {"Configure", "blacklist..."}, "Configure Blacklist"};
  }
  // Reached only by a value outside the enum; the empty path then makes Choose fail.
  return {"", {}, ""};
}

EntryOpening OpenEntry(Entry entry) {
  const EntryInfo info = InfoOf(entry);
  EntryOpening opening;
  MenuDriver menu;
  opening.menuShown = menu.WaitOpen();
  if (!opening.menuShown) return opening;
  // Choose returns true only once the menus have closed, so the dialog is looked for after that.
  opening.chosen = menu.Choose(info.menuPath);
  if (opening.chosen) opening.dialog = WaitForDialog(info.caption);
  return opening;
}

}  // namespace dialog_driver
