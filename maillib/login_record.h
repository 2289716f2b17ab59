// What every export that takes a MailLogin reads of it first: whether the record is one this library
// knows, and the way it logs in.
#pragma once

#include <cstddef>

#include "mail_library_api.h"
#include "session.h"

namespace mail_exports {

// The first version of the record: what every caller passes at least.
constexpr int kFirstLoginSize = static_cast<int>(offsetof(MailLogin, method) + sizeof(MailLogin::method));

// False for a null record, one shorter than the first version, or a method this library does not know.
inline bool ReadLoginMethod(const MailLogin* login, pop3::LoginMethod& method) {
  if (!login || login->size < kFirstLoginSize) return false;
  if (login->method == mail_library_api::kLoginPassword) {
    method = pop3::LoginMethod::kPassword;
    return true;
  }
  if (login->method == mail_library_api::kLoginBearerToken) {
    method = pop3::LoginMethod::kBearerToken;
    return true;
  }
  return false;
}

}  // namespace mail_exports
