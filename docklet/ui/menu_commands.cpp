#include "menu_commands.h"

#include "check_cycle.h"
#include "config_dialogs.h"
#include "previewer.h"

bool RunMenuCommand(DockletInstance& instance, UINT command) {
  switch (command) {
    case kCommandCheckNow:
      StartCheck(instance);
      return true;
    case kCommandPreviewer:
      return ShowPreviewer(instance);  // whatever the left click's setting says
    case kCommandAccounts:
      return ShowAccountsDialog(instance);
    case kCommandBehaviour:
      return ShowBehaviourDialog(instance);
    case kCommandImages:
      return ShowImagesDialog(instance);
    case kCommandAbout:
      return ShowAboutDialog(instance);
    case kCommandLabel:
      return ShowLabelDialog(instance);
    case kCommandSmtp:
      return ShowSmtpDialog(instance);
    case kCommandBlacklist:
      return ShowBlacklistDialog(instance);
    default:
      return true;  // dismissed (0), or a message line (30 and up): nothing to do
  }
}
