/*
 * Pairs each dialog template with its procedure and passes both to RunModalDialog, whose bool goes
 * straight back to the caller. The instance's address travels as the dialog parameter, so on false
 * the caller must not touch the instance again.
 */
#include "config_dialogs.h"

#include "accounts_dialog.h"
#include "behaviour_dialog.h"
#include "close_only_dialog.h"
#include "images_dialog.h"
#include "instance.h"
#include "label_dialog.h"
#include "modal_dialog.h"
#include "resource_ids.h"

namespace {

LPARAM Parameter(DockletInstance* instance) { return reinterpret_cast<LPARAM>(instance); }

}  // namespace

bool ShowAccountsDialog(DockletInstance& instance) {
  return RunModalDialog(instance, IDD_ACCOUNTS, AccountsDialogProc, Parameter(&instance));
}
bool ShowBehaviourDialog(DockletInstance& instance) {
  return RunModalDialog(instance, IDD_BEHAVIOUR, BehaviourDialogProc, Parameter(&instance));
}
bool ShowImagesDialog(DockletInstance& instance) {
  return RunModalDialog(instance, IDD_IMAGES, ImagesDialogProc, Parameter(&instance));
}
bool ShowLabelDialog(DockletInstance& instance) {
  return RunModalDialog(instance, IDD_LABEL, LabelDialogProc, Parameter(&instance));
}
bool ShowAboutDialog(DockletInstance& instance) {
  // The instance still goes to RunModalDialog itself; only the dialog parameter is null, which
  // CloseOnlyDialogProc ignores anyway.
  return RunModalDialog(instance, IDD_ABOUT, CloseOnlyDialogProc, Parameter(nullptr));
}
bool ShowSmtpDialog(DockletInstance& instance) {
  // Shares its procedure with the About box and the blacklist; only the template differs.
  return RunModalDialog(instance, IDD_SMTP, CloseOnlyDialogProc, Parameter(&instance));
}
bool ShowBlacklistDialog(DockletInstance& instance) {
  return RunModalDialog(instance, IDD_BLACKLIST, CloseOnlyDialogProc, Parameter(&instance));
}
