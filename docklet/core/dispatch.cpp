#include "dispatch.h"

#include <shellapi.h>

#include <string>

#include "check_cycle.h"
#include "instance.h"
#include "module_folder.h"
#include "notify_window.h"
#include "previewer.h"
#include "push_cycle.h"
#include "sound_watch.h"

void DispatchWindowMessage(DockletInstance& instance, UINT message, WPARAM wParam) {
  if (message != WM_TIMER) return;
  switch (wParam) {
    case kAnimationTimerId:
      ComposeAnimationFrame(instance);
      break;
    case kCheckTimerId:
      StartCheck(instance);
      break;
    case kSoundWatchTimerId:
      // Every second: also the safety net of a check whose wake-ups could not be posted.
      if (instance.worker && !ServeCheckProgress(&instance)) return;  // destroyed meanwhile
      ApplySoundRule(&instance);
      break;
    default:
      break;
  }
}

void HandleLeftClick(DockletInstance& instance) {
  if (GetAsyncKeyState(VK_CONTROL) & 0x8000) {
    CheckByHand(instance);
    return;
  }
  if (instance.settings.emailViewer) {
    ShowPreviewer(instance);
    return;
  }
  const char* program = instance.settings.appToStart;
  if (!program[0]) return;
  // Started in its own folder: a working directory must be a folder, not the program's path.
  const std::string folder = FolderOf(program);
  ShellExecuteA(nullptr, "open", program, instance.settings.appParams, folder.empty() ? nullptr : folder.c_str(),
                SW_SHOWNORMAL);
}
