// The sounds now playing, by handle. Lives on the player thread, which alone touches MCI.
#pragma once

#include <windows.h>

#include "mci_sound.h"
#include "sound_file.h"

class SoundTable {
 public:
  // Enough for every docklet on a dock at once; a PlaySound beyond it is refused.
  static constexpr int kCapacity = 64;

  // Opens and starts the file on the first of `choice`'s devices that accepts it; when none does (or
  // the table is full) nothing is kept.
  void Start(int handle, const DeviceChoice& choice, const char* path, bool repeat);
  // Stops and releases the sound; an unknown handle is ignored.
  void Stop(int handle);
  // An MM_MCINOTIFY for `window`: a finished pass starts over when repeating, else releases the sound.
  void OnNotify(HWND window, WPARAM status);
  bool Empty() const;

 private:
  struct Slot {
    int handle = 0;
    bool repeat = false;
    MciSound sound;
  };
  Slot* Find(int handle);

  Slot slots_[kCapacity];
};
