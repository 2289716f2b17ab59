#include "failure.h"

namespace pop3 {

const char* ReasonText(Failure failure) {
  switch (failure) {
    case Failure::kNone:
      return "ok";
    case Failure::kBadSettings:
      return "bad account settings";
    case Failure::kUnknownProtocol:
      return "unknown protocol in server name";
    case Failure::kUnreachable:
      return "server not reachable";
    case Failure::kTimedOut:
      return "timed out";
    case Failure::kConnectionLost:
      return "connection lost";
    case Failure::kTlsFailed:
      return "secure connection failed";
    case Failure::kTlsUnavailable:
      return "secure connection not available";
    case Failure::kStartTlsRefused:
      return "server refused secure connection";
    case Failure::kTlsNoLongerOffered:
      return "server no longer offers secure connection";
    case Failure::kCertificateUntrusted:
      return "certificate not trusted";
    case Failure::kCertificateExpired:
      return "certificate expired";
    case Failure::kCertificateRevoked:
      return "certificate revoked";
    case Failure::kCertificateWrongName:
      return "certificate name mismatch";
    case Failure::kLoginRejected:
      return "login rejected";
    case Failure::kLoginDisabled:
      return "server allows no login without a secure connection";
    case Failure::kTokenRefused:
      return "sign-in refused";
    case Failure::kScopeRefused:
      return "sign-in does not cover mail";
    case Failure::kNoTokenLogin:
      return "server offers no sign-in with a token";
    case Failure::kTokenNeedsTls:
      return "sign-in needs a secure connection";
    case Failure::kMailboxInUse:
      return "mailbox in use";
    case Failure::kLoginDelay:
      return "login too soon, try later";
    case Failure::kServerBusy:
      return "server busy";
    case Failure::kServerError:
      return "server error";
    case Failure::kProtocolError:
      return "protocol error";
    case Failure::kCommandRefused:
      return "server refused the command";
    case Failure::kMessageGone:
      return "message no longer on server";
    case Failure::kMessageNotUnique:
      return "message not unique on server";
    case Failure::kNoIdentity:
      return "message not identified";
    case Failure::kNotChecked:
      return "mailbox not checked yet";
    case Failure::kOutOfMemory:
      return "out of memory";
    case Failure::kInternal:
      return "internal error";
  }
  return "unknown failure";
}

}  // namespace pop3
