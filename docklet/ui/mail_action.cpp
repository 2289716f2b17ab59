#include "mail_action.h"

#include <algorithm>
#include <vector>

#include "guarded.h"
#include "token_clock.h"
#include "token_source.h"

namespace {

const void* MailLibraryAddress(const MailActionRequest& request) {
  if (request.signedIn)
    return request.kind == MailActionRequest::Kind::kGet ? reinterpret_cast<const void*>(request.getMailAs)
                                                         : reinterpret_cast<const void*>(request.deleteMailAs);
  if (request.byIdentity)
    return request.kind == MailActionRequest::Kind::kGet ? reinterpret_cast<const void*>(request.getMailById)
                                                         : reinterpret_cast<const void*>(request.deleteMailById);
  return request.kind == MailActionRequest::Kind::kGet ? reinterpret_cast<const void*>(request.getMail)
                                                       : reinterpret_cast<const void*>(request.deleteMail);
}

WPARAM NextSerial() {
  // Atomic, so the first action gets 1, the next 2, and none share a number until the counter
  // wraps.
  static std::atomic<WPARAM> serial{0};
  return ++serial;
}

std::string TextOf(const std::vector<char>& buffer) {
  return std::string(buffer.data(), strnlen(buffer.data(), buffer.size()));
}

}  // namespace

MailAction::MailAction(MailActionRequest request, HWND window, UINT message)
    : request_(std::move(request)), serial_(NextSerial()), window_(window), message_(message) {}

MailAction::~MailAction() { SecureZeroMemory(&request_.password[0], request_.password.size()); }

MailAction* MailAction::Start(MailActionRequest request, HWND window, UINT message) {
  auto* action = new MailAction(std::move(request), window, message);
  // Pinned before the thread exists, so neither module can go away before Run begins.
  action->pinnedDocklet_ = PinModuleAt(reinterpret_cast<const void*>(&MailAction::Run));
  action->pinnedMailLibrary_ = PinModuleAt(MailLibraryAddress(action->request_));
  const win::UniqueHandle thread(CreateThread(nullptr, 0, &MailAction::Run, action, 0, nullptr));
  if (!thread) {
    // Deleted directly, because no worker exists to give up the second reference.
    delete action;  // its pins go with it
    return nullptr;
  }
  return action;
}

DWORD WINAPI MailAction::Run(void* parameter) {
  auto* action = static_cast<MailAction*>(parameter);
  // No exception may end the dock's process from this thread; the result then stays kFailed and is
  // posted all the same, so that the previewer enables its actions again.
  Guarded("mail action worker", [&] { action->Perform(); });
  // Both pins leave the action before Release, which may delete it: dropping the docklet pin there
  // could unload the code this thread is running.
  HMODULE docklet = action->pinnedDocklet_.release();
  win::UniqueModule mailLibrary = std::move(action->pinnedMailLibrary_);
  if (!action->abandoned_.load(std::memory_order_acquire))
    PostMessageA(action->window_, action->message_, action->serial_, reinterpret_cast<LPARAM>(action));
  action->Release();
  // Reset by hand, because FreeLibraryAndExitThread never returns and no local destructor would
  // run.
  mailLibrary.reset();
  // Leaves through the docklet module's last reference, which the dock may already have dropped.
  if (docklet) FreeLibraryAndExitThread(docklet, 0);
  return 0;
}

// Get or Delete by identity with an access token; `text` receives the message or the reason.
int MailAction::PerformSignedIn(std::vector<char>& text) {
  const MailActionRequest& r = request_;
  const bool get = r.kind == MailActionRequest::Kind::kGet;
  if (get ? !r.getMailAs : !r.deleteMailAs) {
    result_.reason = "the mail library offers no sign-in with a token";
    return -1;
  }
  signin::ProviderTokenSource provider;
  const auto now = &signin::TokenClockSeconds;  // the clock the held tokens' ends are counted on
  const BearerCall call = [&](const std::string& accessToken) {
    const MailLogin login{
        static_cast<int>(sizeof(MailLogin)), r.host.c_str(), r.username.c_str(), accessToken.c_str(), r.port,
        mail_library_api::kLoginBearerToken};
    std::fill(text.begin(), text.end(), '\0');
    const int status = get ? r.getMailAs(&login, r.id.c_str(), text.data(), static_cast<int>(text.size()))
                           : r.deleteMailAs(&login, r.id.c_str(), text.data(), static_cast<int>(text.size()));
    text.back() = '\0';
    return status;
  };
  std::string reason;
  const int status = CallWithAccessToken(r.token, provider, now, call, result_.token, reason);
  if (status != 1) result_.reason = reason.empty() ? TextOf(text) : reason;
  return status;
}

void MailAction::Perform() {
  const MailActionRequest& r = request_;
  if (r.signedIn) {
    std::vector<char> text(r.kind == MailActionRequest::Kind::kGet ? mail_library_api::kTextBufferSize
                                                                   : mail_library_api::kReasonBufferSize,
                           '\0');
    const int status = PerformSignedIn(text);
    if (status == 1 && r.kind == MailActionRequest::Kind::kGet) result_.text = TextOf(text);
    result_.outcome = status == 1   ? MailActionResult::Outcome::kDone
                      : status == 0 ? MailActionResult::Outcome::kGone
                                    : MailActionResult::Outcome::kFailed;
    return;
  }
  const char* host = r.host.c_str();
  const char* user = r.username.c_str();
  const char* password = r.password.c_str();
  int status = -1;
  if (r.kind == MailActionRequest::Kind::kGet) {
    std::vector<char> text(mail_library_api::kTextBufferSize, '\0');
    if (r.byIdentity && r.getMailById)
      status = r.getMailById(host, user, password, r.port, r.id.c_str(), text.data(), static_cast<int>(text.size()));
    else if (!r.byIdentity && r.getMail)
      status = r.getMail(host, user, password, r.port, r.number, text.data(), static_cast<int>(text.size()));
    text.back() = '\0';
    if (status == 1)
      result_.text = TextOf(text);
    else if (r.byIdentity)
      result_.reason = TextOf(text);  // the by-identity export names its reason
  } else {
    std::vector<char> reason(mail_library_api::kReasonBufferSize, '\0');
    if (r.byIdentity && r.deleteMailById)
      status =
          r.deleteMailById(host, user, password, r.port, r.id.c_str(), reason.data(), static_cast<int>(reason.size()));
    else if (!r.byIdentity && r.deleteMail)
      status = r.deleteMail(host, user, password, r.port, r.number);
    reason.back() = '\0';
    if (status != 1) result_.reason = TextOf(reason);
  }
  result_.outcome = status == 1                     ? MailActionResult::Outcome::kDone
                    : (r.byIdentity && status == 0) ? MailActionResult::Outcome::kGone
                                                    : MailActionResult::Outcome::kFailed;
}

void MailAction::Abandon() {
  abandoned_.store(true, std::memory_order_release);
  Release();
}

void MailAction::Release() {
  // fetch_sub returns the earlier count: the first caller sees 2 and leaves, the second sees 1 and
  // deletes.
  if (references_.fetch_sub(1, std::memory_order_acq_rel) == 1) delete this;
}
