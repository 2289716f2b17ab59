// The context menu of a right click: built afresh from the accounts as they stand, shown at the cursor,
// then its command carried out.
#pragma once
#include <vector>

#include "settings.h"
#include "win_resources.h"

struct DockletInstance;

// The whole menu: check now, the previewer, "New e-mails" with one submenu per account that has lines
// (ids from 30 on), the separator, "Configure" and About.
win::UniqueMenu BuildContextMenu(const std::vector<MailAccount>& accounts);
// The right click: the menu (the dock's mouse effect held while it is up), then the chosen command.
void ShowContextMenu(DockletInstance& instance);
