// One sound file open on an MCI device, with the message-only window that receives its notifications.
// A window per sound tells the sounds' notifications apart without relying on the device id a driver
// reports (the DirectShow device reports 0 under Wine). Used on the player thread only: MCI notifications
// and windows belong to the thread that asked for them.
#pragma once

#include <windows.h>
// After windows.h, which it needs.
#include <mmsystem.h>

#include "sound_file.h"

class MciSound {
 public:
  MciSound() = default;
  ~MciSound() { Close(); }
  MciSound(const MciSound&) = delete;
  MciSound& operator=(const MciSound&) = delete;

  // Opens `path` on `device` under `alias` and starts it from the beginning; false (and nothing open)
  // on failure. The alias must be unique in the process: by default MCI names a device after its file,
  // and a second open of the same file then fails.
  bool Start(MciDevice device, const char* path, const char* alias);
  // Plays the open file again from its beginning; the end is notified to Window() as before.
  bool Restart();
  void Close();

  HWND Window() const { return window_; }

 private:
  bool Open(MciDevice device, const char* path, const char* alias);

  HWND window_ = nullptr;
  MCIDEVICEID device_ = 0;
};
