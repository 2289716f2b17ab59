// The exports that take the login as a record (MailLogin): a password or an OAuth 2.0 access token.
// They work as CheckMailIds, GetMailById and DeleteMailById do, through the same helpers, and tell a
// refused token apart (kLoginRefused), so that the caller refreshes it once and tries again.
#include <winsock2.h>

#include "export_support.h"
#include "guarded.h"
#include "login_record.h"
#include "mail_library_api.h"
#include "sasl_bearer.h"

namespace {

// The account of a login record; bad settings for a record too short or a method this library does
// not know. The copy of the secret is wiped when the call is done.
class LoginAccount {
 public:
  explicit LoginAccount(const MailLogin* login) {
    pop3::LoginMethod method = pop3::LoginMethod::kPassword;
    if (!mail_exports::ReadLoginMethod(login, method)) {
      call_.failure = pop3::Failure::kBadSettings;
      return;
    }
    call_ = mail_exports::MakeAccount(login->host, login->user, login->secret, login->port, method);
  }
  ~LoginAccount() { sasl::Wipe(call_.account.password); }
  LoginAccount(const LoginAccount&) = delete;
  LoginAccount& operator=(const LoginAccount&) = delete;

  const mail_exports::CallAccount& Call() const { return call_; }

 private:
  mail_exports::CallAccount call_;
};

bool TokenRefused(pop3::Failure failure) {
  return failure == pop3::Failure::kTokenRefused || failure == pop3::Failure::kScopeRefused;
}

}  // namespace

extern "C" int __stdcall CheckMailAs(const MailLogin* login, char* lines, int linesSize, char* ids, int idsSize) {
  return Guarded("CheckMailAs", -1, [&] {
    const LoginAccount account(login);
    int count = -1;
    pop3::Failure failure =
        mail_exports::RunCheck("CheckMailAs", account.Call(), lines, linesSize, ids, idsSize, count);
    return TokenRefused(failure) ? mail_library_api::kLoginRefused : count;
  });
}

extern "C" int __stdcall GetMailAs(const MailLogin* login, const char* id, char* text, int textSize) {
  return Guarded("GetMailAs", -1, [&] {
    const LoginAccount account(login);
    pop3::Failure failure = mail_exports::RunFetchById("GetMailAs", account.Call(), id, text, textSize);
    return TokenRefused(failure) ? mail_library_api::kLoginRefused : mail_exports::ByIdentityResult(failure);
  });
}

extern "C" int __stdcall DeleteMailAs(const MailLogin* login, const char* id, char* reason, int reasonSize) {
  return Guarded("DeleteMailAs", -1, [&] {
    const LoginAccount account(login);
    pop3::Failure failure = mail_exports::RunDeleteById("DeleteMailAs", account.Call(), id, reason, reasonSize);
    return TokenRefused(failure) ? mail_library_api::kLoginRefused : mail_exports::ByIdentityResult(failure);
  });
}
