/*
 * Shows the behaviour settings in the dialog's controls and stores them back when OK is clicked.
 * FillControls and StoreControls mirror each other, so a new control needs a line in both. The
 * animation image is the exception: it goes into the settings and onto the icon as soon as it is
 * picked, without waiting for OK.
 */
#include "behaviour_dialog.h"

#include "resource_ids.h"
#include "dialog_instance.h"
#include "file_chooser.h"
#include "host.h"
#include "instance.h"

namespace {

// Pairs of a label and its patterns, each ended by a NUL. The list ends with an empty string, made
// by the written last \0 together with the literal's own terminator; both are needed.
constexpr char kSoundFilter[] = "Wave-files, MP3-files(*.wav;*.mp3)\0*.wav;*.mp3\0All Files(*.*)\0*.*\0";
constexpr char kAppFilter[] = "Applications(*.exe)\0*.exe\0All Files(*.*)\0*.*\0";

void Check(HWND dialog, int id, bool on) { CheckDlgButton(dialog, id, on ? BST_CHECKED : BST_UNCHECKED); }
// A button in the indeterminate state counts as not checked.
bool IsChecked(HWND dialog, int id) { return IsDlgButtonChecked(dialog, id) == BST_CHECKED; }

void FillControls(HWND dialog, DockletInstance& instance) {
  const DockletSettings& settings = instance.settings;
  Check(dialog, IDC_BEHAVIOUR_ATTENTION, settings.attention);
  Check(dialog, IDC_BEHAVIOUR_ANIMATION, settings.animation);
  Check(dialog, IDC_BEHAVIOUR_SOUND, settings.sound);
  Check(dialog, IDC_BEHAVIOUR_VIEWER, settings.emailViewer);
  // The two choices of the left click are never both shown on.
  if (!settings.emailViewer) Check(dialog, IDC_BEHAVIOUR_LAUNCH, settings.launchApp);
  // Shown and read back as unsigned, so the field and StoreControls have to agree on the last
  // argument.
  SetDlgItemInt(dialog, IDC_BEHAVIOUR_DELAY, static_cast<UINT>(settings.animationDelay), FALSE);
  Check(dialog, IDC_BEHAVIOUR_ONCE, settings.animateOnce);
  SetDlgItemTextA(dialog, IDC_BEHAVIOUR_SOUND_FILE, settings.soundFile);
  SetDlgItemTextA(dialog, IDC_BEHAVIOUR_APP, settings.appToStart);
  SetDlgItemTextA(dialog, IDC_BEHAVIOUR_PARAMS, settings.appParams);
}

void StoreControls(HWND dialog, DockletSettings& settings) {
  settings.attention = IsChecked(dialog, IDC_BEHAVIOUR_ATTENTION);
  settings.animation = IsChecked(dialog, IDC_BEHAVIOUR_ANIMATION);
  settings.sound = IsChecked(dialog, IDC_BEHAVIOUR_SOUND);
  settings.emailViewer = IsChecked(dialog, IDC_BEHAVIOUR_VIEWER);
  // Uses the emailViewer value stored one line above, so the order matters. If both buttons were
  // checked, the viewer would win, as it does in FillControls; with neither checked, both settings
  // are off.
  settings.launchApp = IsChecked(dialog, IDC_BEHAVIOUR_LAUNCH) && !settings.emailViewer;
  // An empty field or one that isn't a number reads as 0.
  settings.animationDelay = static_cast<int32_t>(GetDlgItemInt(dialog, IDC_BEHAVIOUR_DELAY, nullptr, FALSE));
  settings.animateOnce = IsChecked(dialog, IDC_BEHAVIOUR_ONCE);
  GetDlgItemTextA(dialog, IDC_BEHAVIOUR_SOUND_FILE, settings.soundFile, sizeof settings.soundFile);
  GetDlgItemTextA(dialog, IDC_BEHAVIOUR_APP, settings.appToStart, sizeof settings.appToStart);
  GetDlgItemTextA(dialog, IDC_BEHAVIOUR_PARAMS, settings.appParams, sizeof settings.appParams);
}

// The dock writes the chosen path into animationFile; the new strip replaces the old one at once and
// its first frame goes on the icon, whatever the animation setting says.
void SetAnimationImage(HWND dialog, DockletInstance& instance) {
  // The result is only acted on after checking that the dialog still belongs to this instance,
  // since that may have changed while the user was browsing. Without a pick the current strip and
  // frame stay.
  const bool picked = host::BrowseForImage(dialog, instance.settings.animationFile);
  if (!picked || !dialog_instance::StillAttached(dialog, instance)) return;
  instance.icon.animationImage.Reset(host::LoadGdiPlusImage(instance.settings.animationFile));
  // The old number counted frames of the previous strip, and a shorter new one may not have that
  // frame, so it is reset before composing.
  instance.icon.animationFrame = 0;
  ComposeAnimationFrame(instance);
}

// The two radio buttons lie in different groups, so the dialog manager leaves the other one checked.
void KeepRadiosExclusive(HWND dialog, int clicked) {
  // Acts only when the clicked button ended up checked. With the viewer on, a click on launch
  // checks launch, and this clears the viewer.
  if (IsChecked(dialog, clicked))
    Check(dialog, clicked == IDC_BEHAVIOUR_VIEWER ? IDC_BEHAVIOUR_LAUNCH : IDC_BEHAVIOUR_VIEWER, false);
}

INT_PTR OnCommand(HWND dialog, DockletInstance& instance, WORD id, WORD) {
  switch (id) {
    case IDOK:
      StoreControls(dialog, instance.settings);
      // Must follow StoreControls, which has just updated the animation setting. With animation
      // off, the static icon is composed right away.
      if (!instance.settings.animation) ComposeStaticIcon(instance);
      EndDialog(dialog, 0);
      return TRUE;
    case IDC_BEHAVIOUR_SET_IMAGE:
      SetAnimationImage(dialog, instance);
      return FALSE;
    case IDC_BEHAVIOUR_CHOOSE_SOUND:
      // The path goes into the edit field, so it reaches the settings only when OK stores the
      // controls.
      ChooseFileIntoField(dialog, instance.hInstance, IDC_BEHAVIOUR_SOUND_FILE, kSoundFilter);
      return FALSE;
    case IDC_BEHAVIOUR_CHOOSE_APP:
      ChooseFileIntoField(dialog, instance.hInstance, IDC_BEHAVIOUR_APP, kAppFilter);
      return FALSE;
    case IDC_BEHAVIOUR_VIEWER:
    case IDC_BEHAVIOUR_LAUNCH:
      KeepRadiosExclusive(dialog, id);
      return FALSE;
    default:
      return FALSE;  // Escape (IDCANCEL) included: the dialog stays open
  }
}

}  // namespace

INT_PTR CALLBACK BehaviourDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  // The table holds no dialog state; the instance reaches FillControls and OnCommand as a
  // parameter.
  static constexpr dialog_instance::Handlers kHandlers{FillControls, OnCommand};
  return dialog_instance::HandleMessage(dialog, message, wParam, lParam, kHandlers);
}
