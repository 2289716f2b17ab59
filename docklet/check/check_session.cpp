#include "check_session.h"

#include <cstring>

namespace {

HMODULE PinModuleAt(const void* address) {
  HMODULE module = nullptr;
  GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS, static_cast<LPCSTR>(address), &module);
  return module;
}

void Wipe(std::string& secret) {
  if (!secret.empty()) SecureZeroMemory(&secret[0], secret.size());
}

}  // namespace

CheckSession::CheckSession(std::vector<AccountQuery> queries, mail_library_api::CheckMailFn checkMail,
                           HWND notifyWindow, UINT notifyMessage)
    : queries_(std::move(queries)), checkMail_(checkMail), notifyWindow_(notifyWindow), notifyMessage_(notifyMessage) {
  InitializeCriticalSection(&lock_);
}

CheckSession::~CheckSession() {
  for (AccountQuery& query : queries_) Wipe(query.password);
  DeleteCriticalSection(&lock_);
}

CheckSession* CheckSession::Start(std::vector<AccountQuery> queries, mail_library_api::CheckMailFn checkMail,
                                  HWND notifyWindow, UINT notifyMessage) {
  auto* session = new CheckSession(std::move(queries), checkMail, notifyWindow, notifyMessage);
  session->pinnedDocklet_ = PinModuleAt(reinterpret_cast<const void*>(&CheckSession::Run));
  session->pinnedMailLibrary_ = PinModuleAt(reinterpret_cast<const void*>(checkMail));
  session->thread_ = CreateThread(nullptr, 0, &CheckSession::Run, session, 0, nullptr);
  if (!session->thread_) {
    if (session->pinnedMailLibrary_) FreeLibrary(session->pinnedMailLibrary_);
    if (session->pinnedDocklet_) FreeLibrary(session->pinnedDocklet_);
    delete session;
    return nullptr;
  }
  return session;
}

DWORD WINAPI CheckSession::Run(void* parameter) {
  auto* session = static_cast<CheckSession*>(parameter);
  session->CheckAll();
  HMODULE docklet = session->pinnedDocklet_;
  if (session->pinnedMailLibrary_) FreeLibrary(session->pinnedMailLibrary_);
  session->ReleaseReference();
  // Leaves through the docklet module's last reference, which the dock may already have dropped.
  if (docklet) FreeLibraryAndExitThread(docklet, 0);
  return 0;
}

void CheckSession::CheckAll() {
  std::vector<char> lines(mail_library_api::kListBufferSize);
  for (const AccountQuery& query : queries_) {
    if (abandoned_) break;
    std::memset(lines.data(), 0, lines.size());
    int32_t result = checkMail_(query.host.c_str(), query.username.c_str(), query.password.c_str(), query.port,
                                lines.data(), static_cast<int>(lines.size()));
    lines.back() = '\0';
    EnterCriticalSection(&lock_);
    answers_.push_back({query.accountId, result, lines});
    LeaveCriticalSection(&lock_);
    Notify();
  }
  EnterCriticalSection(&lock_);
  finished_ = true;
  LeaveCriticalSection(&lock_);
  Notify();
}

void CheckSession::Notify() {
  if (!abandoned_) PostMessageA(notifyWindow_, notifyMessage_, 0, reinterpret_cast<LPARAM>(this));
}

std::vector<AccountAnswer> CheckSession::TakeAnswers(bool& finished) {
  EnterCriticalSection(&lock_);
  std::vector<AccountAnswer> taken;
  taken.swap(answers_);
  finished = finished_;
  LeaveCriticalSection(&lock_);
  return taken;
}

void CheckSession::Abandon() {
  InterlockedExchange(&abandoned_, 1);
  if (thread_) CloseHandle(thread_);
  thread_ = nullptr;
  ReleaseReference();
}

void CheckSession::ReleaseReference() {
  if (InterlockedDecrement(&references_) == 0) delete this;
}
