// Opening the configuration dialogs and the About box from the context menu: each modal, from the
// docklet module's own templates, owned by the docklet's window; their results are not used.
#pragma once

struct DockletInstance;

void ShowAccountsDialog(DockletInstance& instance);
void ShowBehaviourDialog(DockletInstance& instance);
void ShowImagesDialog(DockletInstance& instance);
void ShowLabelDialog(DockletInstance& instance);
// The About box is given no instance; the SMTP and blacklist dialogs are given it and don't use it.
void ShowAboutDialog(DockletInstance& instance);
void ShowSmtpDialog(DockletInstance& instance);
void ShowBlacklistDialog(DockletInstance& instance);
