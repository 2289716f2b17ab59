#include "menu_commands.h"

#include "accounts_dialog.h"
#include "behaviour_dialog.h"
#include "push_cycle.h"
#include "close_only_dialog.h"
#include "images_dialog.h"
#include "label_dialog.h"
#include "modal_dialog.h"
#include "previewer.h"
#include "resource_ids.h"

namespace {

// The commands that open a configuration dialog or the About box: each modal, from the docklet
// module's own templates, owned by the docklet's window; their results are not used.
struct DialogCommand {
  UINT command;
  int templateId;
  DLGPROC procedure;
  bool givenInstance;  // the About box is given none; the SMTP and blacklist dialogs get it and don't use it
};

constexpr DialogCommand kDialogCommands[] = {
    {kCommandAccounts, IDD_ACCOUNTS, AccountsDialogProc, true},
    {kCommandBehaviour, IDD_BEHAVIOUR, BehaviourDialogProc, true},
    {kCommandImages, IDD_IMAGES, ImagesDialogProc, true},
    {kCommandAbout, IDD_ABOUT, CloseOnlyDialogProc, false},
    {kCommandLabel, IDD_LABEL, LabelDialogProc, true},
    {kCommandSmtp, IDD_SMTP, CloseOnlyDialogProc, true},
    {kCommandBlacklist, IDD_BLACKLIST, CloseOnlyDialogProc, true},
};

}  // namespace

bool RunMenuCommand(DockletInstance& instance, UINT command) {
  if (command == kCommandCheckNow) {
    CheckByHand(instance);
    return true;
  }
  if (command == kCommandPreviewer) return ShowPreviewer(instance);  // whatever the left click's setting says
  for (const DialogCommand& dialog : kDialogCommands)
    if (dialog.command == command)
      return RunModalDialog(instance, dialog.templateId, dialog.procedure,
                            dialog.givenInstance ? reinterpret_cast<LPARAM>(&instance) : 0);
  return true;  // dismissed (0), or a message line (30 and up): nothing to do
}
