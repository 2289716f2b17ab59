// The watch exports of postwren.func: WatchMail, WatchMailAs, StopWatch, RenewWatch, RenewWatchWith and
// WatchStatus over the one watch hub of the process. They run on the caller's thread, change the watch table and return
// at once; the hub's threads do the rest and only ever post to the caller's window.
#include <winsock2.h>

#include <string>

#include "caller_buffers.h"
#include "guarded.h"
#include "login_record.h"
#include "mail_library_api.h"
#include "protocol_choice.h"
#include "sasl_bearer.h"
#include "select_poller.h"
#include "watch_hub.h"
#include "windows_watch_platform.h"

static_assert(watch::kMostWatches < maillib::kSelectCapacity, "one select takes every watched socket and the wake-up");
static_assert(mail_library_api::kWatchChanged == watch::kPostChanged, "the posts say what the header says");
static_assert(mail_library_api::kWatchStatusChanged == watch::kPostStatusChanged, "");
static_assert(mail_library_api::kWatchPushing == static_cast<int>(watch::WatchState::kPushing), "");
static_assert(mail_library_api::kWatchConnecting == static_cast<int>(watch::WatchState::kConnecting), "");
static_assert(mail_library_api::kWatchNotAvailable == static_cast<int>(watch::WatchState::kNotAvailable), "");
static_assert(mail_library_api::kWatchLoginRefused == static_cast<int>(watch::WatchState::kLoginRefused), "");
static_assert(mail_library_api::kWatchUnknown == static_cast<int>(watch::WatchState::kUnknown), "");

namespace {

// The process's hub. Made at the first watch and never destroyed: the library is pinned, and at
// process exit its threads are gone before destructors would run, leaving a lock nobody releases.
watch::WatchHub& Hub() {
  static maillib::WindowsWatchPlatform* platform = new maillib::WindowsWatchPlatform;
  static watch::WatchHub* hub = new watch::WatchHub(*platform, watch::WatchTiming{});
  return *hub;
}

// An IMAP account from the caller's strings; false for anything else.
bool MakeImapAccount(const char* host, const char* user, const char* password, int port, pop3::Account& account,
                     pop3::LoginMethod method = pop3::LoginMethod::kPassword) {
  if (!host || !user || !password) return false;
  imap::ProtocolChoice choice;
  if (imap::ChooseProtocol(host, port, choice) != pop3::Failure::kNone || choice.protocol != imap::Protocol::kImap) {
    return false;
  }
  account.host = choice.host;
  account.user = user;
  account.password = password;
  account.port = port;
  account.implicitTls = choice.implicitTls;
  account.method = method;
  return true;
}

// The caller's account copy, wiped when the export returns (the hub keeps a copy of its own).
struct CallerAccount {
  pop3::Account account;
  CallerAccount() = default;
  CallerAccount(const CallerAccount&) = delete;
  CallerAccount& operator=(const CallerAccount&) = delete;
  ~CallerAccount() { sasl::Wipe(account.password); }
};

}  // namespace

extern "C" int __stdcall WatchMail(const char* host, const char* user, const char* password, int port, void* window,
                                   unsigned int message) {
  return Guarded("WatchMail", 0, [&] {
    CallerAccount account;
    if (!MakeImapAccount(host, user, password, port, account.account)) return 0;
    return Hub().Watch(account.account, window, message);
  });
}

extern "C" int __stdcall WatchMailAs(const MailLogin* login, void* window, unsigned int message) {
  return Guarded("WatchMailAs", 0, [&] {
    pop3::LoginMethod method = pop3::LoginMethod::kPassword;
    if (!mail_exports::ReadLoginMethod(login, method)) return 0;
    CallerAccount account;
    if (!MakeImapAccount(login->host, login->user, login->secret, login->port, account.account, method)) return 0;
    return Hub().Watch(account.account, window, message);
  });
}

extern "C" int __stdcall RenewWatchWith(int watch, const char* secret) {
  return Guarded("RenewWatchWith", 0, [&] { return secret && Hub().RenewWith(watch, secret) ? 1 : 0; });
}

extern "C" void __stdcall StopWatch(int watch) {
  Guarded("StopWatch", [&] { Hub().Stop(watch); });
}

extern "C" void __stdcall RenewWatch(int watch) {
  Guarded("RenewWatch", [&] { Hub().Renew(watch); });
}

extern "C" int __stdcall WatchStatus(int watch, char* reason, int reasonSize) {
  return Guarded("WatchStatus", mail_library_api::kWatchUnknown, [&] {
    std::string why;
    const int status = static_cast<int>(Hub().Status(watch, &why));
    if (reason && reasonSize > 0) pop3::WriteLine(why, reason, reasonSize);
    return status;
  });
}
