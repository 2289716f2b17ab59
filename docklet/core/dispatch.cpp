#include "dispatch.h"

#include <shellapi.h>

#include <string>

#include "check_cycle.h"
#include "icon_composer.h"
#include "instance.h"
#include "previewer.h"
#include "sound_watch.h"

namespace {

// The folder of a program path, as the working directory to start it in ("" when it has none).
std::string ProgramFolder(const char* program) {
  std::string folder = program;
  std::size_t cut = folder.find_last_of("\\/");
  folder.erase(cut == std::string::npos ? 0 : cut + 1);
  return folder;
}

}  // namespace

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
      ApplySoundRule(&instance);
      break;
    default:
      break;
  }
}

void HandleLeftClick(DockletInstance& instance) {
  if (GetAsyncKeyState(VK_CONTROL) & 0x8000) {
    StartCheck(instance);
    return;
  }
  if (instance.settings.emailViewer) {
    ShowPreviewer(instance);
    return;
  }
  const char* program = instance.settings.appToStart;
  if (!program[0]) return;
  // Started in its own folder: a working directory must be a folder, not the program's path.
  const std::string folder = ProgramFolder(program);
  ShellExecuteA(nullptr, "open", program, instance.settings.appParams, folder.empty() ? nullptr : folder.c_str(),
                SW_SHOWNORMAL);
}
