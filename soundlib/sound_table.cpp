#include "sound_table.h"

SoundTable::Slot* SoundTable::Find(int handle) {
  for (Slot& slot : slots_) {
    if (slot.handle == handle) return &slot;
  }
  return nullptr;
}

void SoundTable::Start(int handle, const DeviceChoice& choice, const char* path, bool repeat) {
  Slot* slot = Find(0);
  if (!slot) return;
  // Unique in the process: the player thread tells loaded copies of the library apart, the handle sounds.
  char alias[48];
  wsprintfA(alias, "chimebox_%lu_%d", GetCurrentThreadId(), handle);
  for (int i = 0; i < choice.count; ++i) {
    if (slot->sound.Start(choice.devices[i], path, alias)) {
      slot->handle = handle;
      slot->repeat = repeat;
      return;
    }
  }
}

void SoundTable::Stop(int handle) {
  if (handle == 0) return;
  if (Slot* slot = Find(handle)) {
    slot->sound.Close();
    slot->handle = 0;
  }
}

void SoundTable::OnNotify(HWND window, WPARAM status) {
  for (Slot& slot : slots_) {
    if (slot.handle == 0 || slot.sound.Window() != window) continue;
    // Aborted or superseded plays were ended by this library or the driver; either way the pass is over.
    const bool finishedPass = status == MCI_NOTIFY_SUCCESSFUL;
    if (finishedPass && slot.repeat && slot.sound.Restart()) return;
    slot.sound.Close();
    slot.handle = 0;
    return;
  }
}

bool SoundTable::Empty() const {
  for (const Slot& slot : slots_) {
    if (slot.handle != 0) return false;
  }
  return true;
}
