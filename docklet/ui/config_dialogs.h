// Opening the configuration dialogs and the About box from the context menu: each modal, from the
// docklet module's own templates, owned by the docklet's window; their results are not used. Each
// returns false when the instance was destroyed while the dialog was open.
#pragma once

struct DockletInstance;

bool ShowAccountsDialog(DockletInstance& instance);
bool ShowBehaviourDialog(DockletInstance& instance);
bool ShowImagesDialog(DockletInstance& instance);
bool ShowLabelDialog(DockletInstance& instance);
// The About box is given no instance; the SMTP and blacklist dialogs are given it and don't use it.
bool ShowAboutDialog(DockletInstance& instance);
bool ShowSmtpDialog(DockletInstance& instance);
bool ShowBlacklistDialog(DockletInstance& instance);
