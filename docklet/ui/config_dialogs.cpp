#include "config_dialogs.h"

#include "accounts_dialog.h"
#include "behaviour_dialog.h"
#include "close_only_dialog.h"
#include "config_dialog_ids.h"
#include "images_dialog.h"
#include "instance.h"
#include "label_dialog.h"

namespace {

void Show(DockletInstance& instance, int templateId, DLGPROC procedure, DockletInstance* parameter) {
  DialogBoxParamA(instance.hInstance, MAKEINTRESOURCEA(templateId), instance.hwndDocklet, procedure,
                  reinterpret_cast<LPARAM>(parameter));
}

}  // namespace

void ShowAccountsDialog(DockletInstance& instance) { Show(instance, IDD_ACCOUNTS, AccountsDialogProc, &instance); }
void ShowBehaviourDialog(DockletInstance& instance) { Show(instance, IDD_BEHAVIOUR, BehaviourDialogProc, &instance); }
void ShowImagesDialog(DockletInstance& instance) { Show(instance, IDD_IMAGES, ImagesDialogProc, &instance); }
void ShowLabelDialog(DockletInstance& instance) { Show(instance, IDD_LABEL, LabelDialogProc, &instance); }
void ShowAboutDialog(DockletInstance& instance) { Show(instance, IDD_ABOUT, CloseOnlyDialogProc, nullptr); }
void ShowSmtpDialog(DockletInstance& instance) { Show(instance, IDD_SMTP, CloseOnlyDialogProc, &instance); }
void ShowBlacklistDialog(DockletInstance& instance) { Show(instance, IDD_BLACKLIST, CloseOnlyDialogProc, &instance); }
