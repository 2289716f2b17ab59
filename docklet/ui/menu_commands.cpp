#include "menu_commands.h"

#include "check_cycle.h"
#include "previewer.h"

bool RunMenuCommand(DockletInstance& instance, UINT command) {
  switch (command) {
    case kCommandCheckNow:
      StartCheck(instance);
      return true;
    case kCommandPreviewer:
      return ShowPreviewer(instance);  // whatever the left click's setting says
    case kCommandAccounts:
      return true;  // the accounts dialog
    case kCommandBehaviour:
      return true;  // the behaviour dialog
    case kCommandImages:
      return true;  // the images and overlay dialog
    case kCommandAbout:
      return true;  // the About dialog
    case kCommandLabel:
      return true;  // the label dialog
    case kCommandSmtp:
      return true;  // the SMTP dialog
    case kCommandBlacklist:
      return true;  // the blacklist dialog
    default:
      return true;  // dismissed (0), or a message line (30 and up): nothing to do
  }
}
