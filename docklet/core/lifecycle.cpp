#include "lifecycle.h"

#include <cstring>

#include "check_cycle.h"
#include "dpapi_protector.h"
#include "host.h"
#include "icon_composer.h"
#include "instance.h"
#include "modal_dialog.h"
#include "module_folder.h"
#include "notify_window.h"
#include "profile_store.h"
#include "settings_file.h"

namespace {

void DefaultImagePath(HWND docklet, char (&field)[kPathSize], const char* relativeFile) {
  host::GetRelativeFolder(docklet, field);
  std::strncat(field, relativeFile, kPathSize - 1 - std::strlen(field));
}

}  // namespace

DockletInstance* CreateInstance(HWND window, HINSTANCE module, const char* settingsFile, const char* settingsSection) {
  auto* instance = new DockletInstance();
  instance->hwndDocklet = window;
  instance->hInstance = module;

  const std::string folder = ModuleFolder(module);
  instance->soundPlayer.Bind(folder.c_str());
  instance->mailLibrary.Bind(folder.c_str());

  DockletSettings& settings = instance->settings;
  DefaultImagePath(window, settings.imageNoMail, "\\images\\web_postwren_1.png");
  DefaultImagePath(window, settings.imageNewMail, "\\images\\web_postwren_2.png");
  DefaultImagePath(window, settings.animationFile, "\\images\\mail_ani.png");

  if (settingsFile && settingsSection) {
    ProfileStore store(settingsFile, settingsSection);
    DpapiProtector protector;
    ReadSettings(store, protector, {instance->settings, instance->labels, instance->accounts, instance->nextAccountId});
  }

  instance->animationImage.Reset(host::LoadGdiPlusImage(settings.animationFile));

  if (settings.animation) {
    ComposeAnimationFrame(*instance);
    ScopedLock lock(instance->animationLock);
    instance->animationFrame = 0;
  } else {
    ComposeStaticIcon(*instance);
  }

  instance->notifyWindow = CreateNotifyWindow(*instance);
  SetTimer(window, kSoundWatchTimerId, 1000, nullptr);
  SetTimer(window, kCheckTimerId, instance->checkInterval, nullptr);
  StartCheck(*instance);
  return instance;
}

void DestroyInstance(DockletInstance* instance) {
  if (!instance || instance->destroyPending) return;
  instance->destroyPending = true;
  KillTimer(instance->hwndDocklet, kSoundWatchTimerId);
  KillTimer(instance->hwndDocklet, kCheckTimerId);
  KillTimer(instance->hwndDocklet, kAnimationTimerId);
  // Destroyed from inside one of its own modal loops: the loops end, and forget the instance.
  if (instance->menuOpen) EndMenu();
  EndDialogsOf(*instance);
  AbandonCheck(*instance);
  // The worker holds its own reference to the mail library while it may still be inside it.
  instance->mailLibrary.Release();
  SoundPlayer& sound = instance->soundPlayer;
  if (sound.playing && sound.stopSound) sound.stopSound(sound.playing);
  sound.playing = 0;
  sound.Release();
  {
    ScopedLock lock(instance->animationLock);
    instance->animationImage.Reset();
  }
  DestroyNotifyWindow(instance->notifyWindow);
  instance->notifyWindow = nullptr;
  if (instance->nestedDispatch == 0) FreeInstance(instance);
}

void FreeInstance(DockletInstance* instance) {
  for (MailAccount& account : instance->accounts) SecureZeroMemory(account.password, sizeof account.password);
  delete instance;
}
