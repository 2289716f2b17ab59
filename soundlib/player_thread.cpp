// The player thread's side: it alone opens, plays and closes MCI devices and owns their windows.
#include "critical_section_lock.h"
#include "player.h"
#include "player_request.h"
#include "sound_table.h"

namespace {

constexpr int kMessagesPerTurn = 16;

}  // namespace

DWORD WINAPI Player::ThreadMain(void* parameter) {
  Player* player = static_cast<Player*>(parameter);
  const HMODULE module = player->module_;
  {
    SoundTable sounds;
    player->Serve(sounds);
  }
  // Returns this thread's reference and exits without coming back into the module it may unmap.
  FreeLibraryAndExitThread(module, 0);
}

void Player::Serve(SoundTable& sounds) {
  for (;;) {
    Request* batch = TakeRequests();
    while (batch) {
      Request* next = batch->next;
      Execute(batch, sounds);
      batch = next;
    }
    if (RetireIfIdle(sounds.Empty())) return;

    MsgWaitForMultipleObjectsEx(1, &wake_, INFINITE, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
    // A bounded batch: repeating sounds keep posting notifications, and requests must not starve
    // behind them (the wait above returns at once while messages remain).
    MSG message;
    for (int handled = 0; handled < kMessagesPerTurn; ++handled) {
      if (!PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) break;
      if (message.message == MM_MCINOTIFY) {
        sounds.OnNotify(message.hwnd, message.wParam);
      } else {
        TranslateMessage(&message);
        DispatchMessageA(&message);
      }
    }
  }
}

void Player::Execute(Request* request, SoundTable& sounds) {
  const int handle = request->handle;
  const bool play = request->kind == Request::Kind::kPlay;
  bool succeeded = true;
  if (play) {
    succeeded = sounds.Start(handle, request->choice, request->path, request->repeat);
  } else {
    sounds.Stop(handle);
  }
  // A caller that gave up waiting for a play got 0 and will never stop this handle.
  const bool abandoned = Finish(request, succeeded);
  if (abandoned && play && succeeded) sounds.Stop(handle);
}

Player::Request* Player::TakeRequests() {
  CriticalSectionLock lock(lock_);
  Request* batch = first_;
  first_ = last_ = nullptr;
  return batch;
}

// Answers the request's caller; returns true when the caller had given up (the request is freed then).
bool Player::Finish(Request* request, bool succeeded) {
  CriticalSectionLock lock(lock_);
  if (request->abandoned) {
    Request::Delete(request);
    return true;
  }
  request->succeeded = succeeded;
  request->done = true;
  WakeAllConditionVariable(&answered_);
  return false;
}

// Decided under the lock, so that a caller either queues for this thread or starts a new one.
bool Player::RetireIfIdle(bool noSounds) {
  CriticalSectionLock lock(lock_);
  if (!noSounds || first_) return false;
  threadRunning_ = false;
  return true;
}
