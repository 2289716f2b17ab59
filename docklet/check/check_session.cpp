#include "check_session.h"

#include <cstring>
#include <memory>

namespace {

HMODULE PinModuleAt(const void* address) {
  HMODULE module = nullptr;
  GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS, static_cast<LPCSTR>(address), &module);
  return module;
}

}  // namespace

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
  session->pinnedDocklet_.reset(PinModuleAt(reinterpret_cast<const void*>(&CheckSession::Run)));
  session->pinnedMailLibrary_.reset(PinModuleAt(reinterpret_cast<const void*>(checkMail)));
  session->thread_.reset(CreateThread(nullptr, 0, &CheckSession::Run, session.get(), 0, nullptr));
  if (!session->thread_) return nullptr;
  return session.release();
}

DWORD WINAPI CheckSession::Run(void* parameter) {
  auto* session = static_cast<CheckSession*>(parameter);
  session->CheckAll();
  HMODULE docklet = session->pinnedDocklet_.release();
  session->pinnedMailLibrary_.reset();
  session->ReleaseReference();
  // Leaves through the docklet module's last reference, which the dock may already have dropped.
  if (docklet) FreeLibraryAndExitThread(docklet, 0);
  return 0;
}

void CheckSession::CheckAll() {
  std::vector<char> lines(mail_library_api::kListBufferSize);
  std::vector<char> ids(checkMailIds_ ? mail_library_api::kIdBufferSize : 0);
  for (const AccountQuery& query : Queries()) {
    if (Abandoned()) break;
    std::memset(lines.data(), 0, lines.size());
    std::memset(ids.data(), 0, ids.size());
    int32_t result = checkMailIds_ ? checkMailIds_(query.host.c_str(), query.username.c_str(), query.password.c_str(),
                                                   query.port, lines.data(), static_cast<int>(lines.size()), ids.data(),
                                                   static_cast<int>(ids.size()))
                                   : checkMail_(query.host.c_str(), query.username.c_str(), query.password.c_str(),
                                                query.port, lines.data(), static_cast<int>(lines.size()));
    lines.back() = '\0';
    if (!ids.empty()) ids.back() = '\0';
    PostAnswer({query.accountId, result, lines, ids});
    Notify();
  }
  PostFinished();
  Notify();
}

void CheckSession::Notify() {
  if (!Abandoned()) PostMessageA(notifyWindow_, notifyMessage_, 0, reinterpret_cast<LPARAM>(this));
}

void CheckSession::Abandon() {
  MarkAbandoned();
  thread_.reset();
  ReleaseReference();
}
