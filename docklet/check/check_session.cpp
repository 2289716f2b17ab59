#include "check_session.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "check_worker.h"
#include "guarded.h"
#include "library_bindings.h"
#include "token_clock.h"
#include "token_source.h"

CheckSession::CheckSession(std::vector<AccountQuery> queries, mail_library_api::CheckMailFn checkMail,
                           mail_library_api::CheckMailIdsFn checkMailIds, mail_library_api::CheckMailAsFn checkMailAs,
                           HWND notifyWindow, UINT notifyMessage)
    : CheckExchange(std::move(queries)),
      checkMail_(checkMail),
      checkMailIds_(checkMailIds),
      checkMailAs_(checkMailAs),
      notifyWindow_(notifyWindow),
      notifyMessage_(notifyMessage) {}

CheckSession* CheckSession::Start(std::vector<AccountQuery> queries, mail_library_api::CheckMailFn checkMail,
                                  mail_library_api::CheckMailIdsFn checkMailIds,
                                  mail_library_api::CheckMailAsFn checkMailAs, HWND notifyWindow, UINT notifyMessage) {
  std::unique_ptr<CheckSession> session(
      new CheckSession(std::move(queries), checkMail, checkMailIds, checkMailAs, notifyWindow, notifyMessage));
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
  signin::ProviderTokenSource provider;
  const auto now = &signin::TokenClockSeconds;  // the clock the held tokens' ends are counted on
  const TokenMailCall check = [&](const AccountQuery& query, char* lines, int32_t linesSize, char* ids, int32_t idsSize,
                                  TokenReturn& token) -> int32_t {
    if (query.signedIn) return CheckSignedIn(query, provider, now, lines, linesSize, ids, idsSize, token);
    if (checkMailIds_)
      return checkMailIds_(query.host.c_str(), query.username.c_str(), query.password.c_str(), query.port, lines,
                           linesSize, ids, idsSize);
    return checkMail_(query.host.c_str(), query.username.c_str(), query.password.c_str(), query.port, lines, linesSize);
  };
  RunChecks(
      *this, check, [this] { return Notify(); }, mail_library_api::kListBufferSize,
      checkMailIds_ || checkMailAs_ ? mail_library_api::kIdBufferSize : 0);
}

int32_t CheckSession::CheckSignedIn(const AccountQuery& query, signin::TokenSource& source,
                                    const std::function<long long()>& now, char* lines, int32_t linesSize, char* ids,
                                    int32_t idsSize, TokenReturn& token) const {
  std::string reason;
  int32_t result = -1;
  if (checkMailAs_) {
    const BearerCall call = [&](const std::string& accessToken) {
      const MailLogin login{static_cast<int>(sizeof(MailLogin)),
                            query.host.c_str(),
                            query.username.c_str(),
                            accessToken.c_str(),
                            query.port,
                            mail_library_api::kLoginBearerToken};
      return checkMailAs_(&login, lines, linesSize, ids, idsSize);
    };
    result = CallWithAccessToken(query.token, source, now, call, token, reason);
  } else {
    reason = "the mail library offers no sign-in with a token";
  }
  if (result < 0 && !reason.empty() && linesSize > 0) {
    // The reason replaces the library's line, which said less (or nothing: no call was made).
    const std::size_t size = std::min(reason.size(), static_cast<std::size_t>(linesSize) - 1);
    std::memcpy(lines, reason.data(), size);
    std::memset(lines + size, 0, static_cast<std::size_t>(linesSize) - size);
  }
  if (result < 0 && idsSize > 0) std::memset(ids, 0, static_cast<std::size_t>(idsSize));
  return result < 0 ? -1 : result;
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
