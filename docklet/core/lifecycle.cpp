#include "lifecycle.h"

#include <cstring>
#include <memory>

#include "check_cycle.h"
#include "dpapi_protector.h"
#include "host.h"
#include "instance.h"
#include "modal_dialog.h"
#include "module_folder.h"
#include "notify_window.h"
#include "power_window.h"
#include "profile_store.h"
#include "push_cycle.h"
#include "settings_file.h"

namespace {

void DefaultImagePath(HWND docklet, char (&field)[kPathSize], const char* relativeFile) {
  host::GetRelativeFolder(docklet, field);
  std::strncat(field, relativeFile, kPathSize - 1 - std::strlen(field));
}

}  // namespace

DockletInstance* CreateInstance(HWND window, HINSTANCE module, const char* settingsFile, const char* settingsSection) {
  // Owned here until everything is in place: a failure on the way (an exception, caught at the
  // export) frees what was built.
  auto instance = std::make_unique<DockletInstance>();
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
    instance->settingsFile = settingsFile;
    instance->settingsSection = settingsSection;
    ProfileStore store(settingsFile, settingsSection);
    DpapiProtector protector;
    ReadSettings(store, protector, {instance->settings, instance->labels, instance->accounts, instance->nextAccountId});
  }

  instance->icon.animationImage.Reset(host::LoadGdiPlusImage(settings.animationFile));

  if (settings.animation) {
    ComposeAnimationFrame(*instance);
    instance->icon.animationFrame = 0;
  } else {
    ComposeStaticIcon(*instance);
  }

  instance->notifyWindow.reset(CreateNotifyWindow(*instance));
  instance->powerWindow.reset(CreatePowerWindow(*instance));
  instance->addressChanges.Start(instance->notifyWindow.get(), kAddressChangedMessage);
  StartWatches(*instance);
  StartCheck(*instance);  // a failure in it starts no worker
  SetTimer(window, kSoundWatchTimerId, 1000, nullptr);
  SetTimer(window, kCheckTimerId, instance->checkInterval, nullptr);
  return instance.release();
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
  // Nothing of the network's or the watches' may post to the notify window once it goes.
  instance->addressChanges.Stop();
  StopWatches(*instance);
  instance->pendingChecks.clear();
  instance->powerWindow.reset();
  AbandonCheck(*instance);
  // The worker holds its own reference to the mail library while it may still be inside it.
  instance->mailLibrary.Release();
  SoundPlayer& sound = instance->soundPlayer;
  if (sound.playing && sound.stopSound) sound.stopSound(sound.playing);
  sound.playing = 0;
  sound.Release();
  instance->icon.animationImage.Reset();
  instance->notifyWindow.reset();
  if (instance->nestedDispatch == 0) FreeInstance(instance);
}

void FreeInstance(DockletInstance* instance) { delete instance; }
