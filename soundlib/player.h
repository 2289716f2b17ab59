// The library's one player per loaded module. Callers on any thread hand requests to a player thread
// that owns every MCI device and notification window; no caller waits for the player thread.
//
// Lifetime: the player thread runs only while a sound plays or a request waits, and holds a reference
// to this module meanwhile, so FreeLibrary never unmaps code that it is running; once idle it leaves
// through FreeLibraryAndExitThread. The module's detach therefore never has a thread to wait for.
// A library released while a sound plays stays loaded until that sound ends (a repeating one: until
// someone stops its handle).
#pragma once

#include <windows.h>

#include "sound_file.h"

class SoundTable;

// Plain data without constructor or destructor, so that a static one needs no code at process exit,
// when the player thread is already gone and may have left lock_ held.
class Player {
 public:
  // Called from DllMain: only kernel32 work, no waiting.
  bool Attach(HMODULE module);
  void Detach();

  // The exports. Play returns the new sound's handle, or 0 when it can't play the file.
  int Play(const char* path, bool repeat);
  void Stop(int handle);

  struct Request;

 private:
  static DWORD WINAPI ThreadMain(void* parameter);
  // The player thread's body: serves requests and notifications until idle, then retires.
  void Serve(SoundTable& sounds);

  int NextHandle();
  bool EnsureThread();
  // Queues `request` (the player frees it) and wakes the player.
  void Queue(Request* request);
  Request* TakeRequests();
  bool RetireIfIdle(bool noSounds);
  void Execute(Request* request, SoundTable& sounds);

  // All of these are guarded by lock_ except module_, fixed from Attach on.
  HMODULE module_;
  CRITICAL_SECTION lock_;
  HANDLE wake_;  // auto-reset: requests are queued
  Request* first_;
  Request* last_;
  bool threadRunning_;
  int lastHandle_;
};
