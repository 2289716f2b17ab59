// The callers' side of the player: validation, handles, the request queue and the player thread's start.
#include "critical_section_lock.h"
#include "player.h"

#include <string.h>

#include "player_request.h"

bool Player::Attach(HMODULE module) {
  module_ = module;
  // winmm stays loaded for the rest of the process once a sound library was here: Wine's winmm leaves
  // 12 handles behind each time it is unloaded, and the docklet loads this library once per instance.
  HMODULE winmm = nullptr;
  GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_PIN, "winmm.dll", &winmm);
  InitializeCriticalSection(&lock_);
  wake_ = CreateEventA(nullptr, FALSE, FALSE, nullptr);
  first_ = last_ = nullptr;
  threadRunning_ = false;
  // Handles count on from a start that differs per load, so that a handle kept from an earlier load
  // of the library does not name a sound of this one.
  LARGE_INTEGER now;
  QueryPerformanceCounter(&now);
  lastHandle_ = static_cast<int>((now.LowPart ^ (GetTickCount() * 2654435761u)) & 0x3FFFFFFF);
  return wake_ != nullptr;
}

// Only on FreeLibrary: the player thread holds a reference while it exists, so none is left here.
void Player::Detach() {
  if (wake_) CloseHandle(wake_);
  wake_ = nullptr;
  DeleteCriticalSection(&lock_);
}

int Player::NextHandle() {
  lastHandle_ = lastHandle_ == 0x7FFFFFFF ? 1 : lastHandle_ + 1;
  return lastHandle_;
}

int Player::Play(const char* path, bool repeat) {
  if (!path || !*path || strlen(path) >= sizeof(Request::path)) return 0;
  const DeviceChoice choice = ChooseDevices(path);
  if (choice.count == 0) return 0;

  Request* request = Request::New(Request::Kind::kPlay);
  if (!request) return 0;
  strcpy(request->path, path);
  request->choice = choice;
  request->repeat = repeat;

  CriticalSectionLock lock(lock_);
  if (!EnsureThread()) {
    Request::Delete(request);
    return 0;
  }
  // The caller never waits for the player (it may be the dock's user-interface thread, and the player
  // may be busy with a slow driver): the handle is decided here, and a sound whose device can't open
  // the file ends at once, which leaves the handle stale.
  const int handle = NextHandle();
  request->handle = handle;
  Queue(request);
  return handle;
}

void Player::Stop(int handle) {
  if (handle <= 0) return;
  Request* request = Request::New(Request::Kind::kStop);
  if (!request) return;
  request->handle = handle;

  CriticalSectionLock lock(lock_);
  // No player thread: nothing plays, so the handle is stale or unknown.
  if (!threadRunning_) {
    Request::Delete(request);
    return;
  }
  // Queued behind the play it stops, so it takes effect in order; nobody waits for it.
  Queue(request);
}

// Caller holds lock_.
bool Player::EnsureThread() {
  if (threadRunning_) return true;
  // The thread's own reference to this module, released by FreeLibraryAndExitThread.
  HMODULE reference = nullptr;
  if (!GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS, reinterpret_cast<LPCSTR>(&ThreadMain), &reference)) {
    return false;
  }
  HANDLE thread = CreateThread(nullptr, 0, ThreadMain, this, 0, nullptr);
  if (!thread) {
    FreeLibrary(reference);
    return false;
  }
  CloseHandle(thread);
  threadRunning_ = true;
  return true;
}

// Caller holds lock_. The player thread frees the request once done.
void Player::Queue(Request* request) {
  if (last_) {
    last_->next = request;
  } else {
    first_ = request;
  }
  last_ = request;
  SetEvent(wake_);
}
