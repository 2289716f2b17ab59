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
  // A play that fails leaves nothing: its handle is then as stale as one whose sound ended.
  if (request->kind == Request::Kind::kPlay) {
    sounds.Start(request->handle, request->choice, request->path, request->repeat);
  } else {
    sounds.Stop(request->handle);
  }
  Request::Delete(request);
}

Player::Request* Player::TakeRequests() {
  CriticalSectionLock lock(lock_);
  Request* batch = first_;
  first_ = last_ = nullptr;
  return batch;
}

// Decided under the lock, so that a caller either queues for this thread or starts a new one.
bool Player::RetireIfIdle(bool noSounds) {
  CriticalSectionLock lock(lock_);
  if (!noSounds || first_) return false;
  threadRunning_ = false;
  return true;
}
