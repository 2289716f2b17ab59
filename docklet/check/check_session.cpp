#include "check_session.h"

#include <memory>

#include "check_worker.h"
#include "guarded.h"
#include "library_bindings.h"

CheckSession::CheckSession(std::vector<AccountQuery> queries, mail_library_api::CheckMailFn checkMail,
                           mail_library_api::CheckMailIdsFn checkMailIds, HWND notifyWindow, UINT notifyMessage)
    : CheckExchange(std::move(queries)),
      checkMail_(checkMail),
      checkMailIds_(checkMailIds),
      notifyWindow_(notifyWindow),
      notifyMessage_(notifyMessage) {}

CheckSession* CheckSession::Start(std::vector<AccountQuery> queries, mail_library_api::CheckMailFn checkMail,
                                  mail_library_api::CheckMailIdsFn checkMailIds, HWND notifyWindow,
                                  UINT notifyMessage) {
  std::unique_ptr<CheckSession> session(
      new CheckSession(std::move(queries), checkMail, checkMailIds, notifyWindow, notifyMessage));
  session->pinnedDocklet_ = PinModuleAt(reinterpret_cast<const void*>(&CheckSession::Run));
  session->pinnedMailLibrary_ = PinModuleAt(reinterpret_cast<const void*>(checkMail));
  session->thread_.reset(CreateThread(nullptr, 0, &CheckSession::Run, session.get(), 0, nullptr));
  if (!session->thread_) return nullptr;
  return session.release();
}

DWORD WINAPI CheckSession::Run(void* parameter) {
  auto* session = static_cast<CheckSession*>(parameter);
  // No exception may end the dock's process from this thread (RunChecks itself ends the check).
  Guarded("check worker", [&] { session->CheckAll(); });
  HMODULE docklet = session->pinnedDocklet_.release();
  session->pinnedMailLibrary_.reset();
  session->ReleaseReference();
  // Leaves through the docklet module's last reference, which the dock may already have dropped.
  if (docklet) FreeLibraryAndExitThread(docklet, 0);
  return 0;
}

void CheckSession::CheckAll() {
  const MailCall check = [this](const AccountQuery& query, char* lines, int32_t linesSize, char* ids, int32_t idsSize) {
    if (checkMailIds_)
      return checkMailIds_(query.host.c_str(), query.username.c_str(), query.password.c_str(), query.port, lines,
                           linesSize, ids, idsSize);
    return checkMail_(query.host.c_str(), query.username.c_str(), query.password.c_str(), query.port, lines, linesSize);
  };
  RunChecks(
      *this, check, [this] { return Notify(); }, mail_library_api::kListBufferSize,
      checkMailIds_ ? mail_library_api::kIdBufferSize : 0);
}

bool CheckSession::Notify() {
  // Without the window (it could not be made) the check runs without wake-ups: the sound watch tick
  // takes the answers. A post to no window would go to this thread's own queue and reach nobody.
  if (!notifyWindow_) return true;
  return PostMessageA(notifyWindow_, notifyMessage_, 0, reinterpret_cast<LPARAM>(this)) != FALSE;
}

void CheckSession::Abandon() {
  MarkAbandoned();
  thread_.reset();
  ReleaseReference();
}
