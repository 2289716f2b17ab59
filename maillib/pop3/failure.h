// Why a mail operation failed, and the few words the user sees for it.
#pragma once

namespace pop3 {

enum class Failure {
  kNone,
  kBadSettings,         // empty host, port out of range, line breaks in a name or password
  kUnknownProtocol,     // the host names a protocol ("x://host") the library does not speak
  kUnreachable,         // name not resolved, connection refused
  kTimedOut,            // a connect, read or write took too long, or the whole call did
  kConnectionLost,      // the server closed the connection in the middle of a dialogue
  kTlsFailed,           // the TLS handshake or a TLS record failed
  kTlsUnavailable,      // this build has no TLS, and the server needs it
  kStartTlsRefused,     // STLS advertised but refused: never continue in the clear
  kTlsNoLongerOffered,  // no TLS from a server that secured a session before: never log in without
  kCertificateUntrusted,
  kCertificateExpired,
  kCertificateRevoked,
  kCertificateWrongName,
  kLoginRejected,     // wrong user name or password ([AUTH] or no code)
  kLoginDisabled,     // the server allows no login without TLS and offers none (IMAP LOGINDISABLED)
  kTokenRefused,      // the server refused the bearer token (expired, revoked): a fresh one may do
  kScopeRefused,      // the server refused the bearer token as not covering mail
  kNoTokenLogin,      // the server offers neither OAUTHBEARER nor XOAUTH2 for a bearer token
  kTokenNeedsTls,     // a bearer token goes only inside TLS, and the server offers none
  kMailboxInUse,      // [IN-USE]: another client holds the mailbox
  kLoginDelay,        // [LOGIN-DELAY]: logged in too recently
  kServerBusy,        // [SYS/TEMP] or a refusing greeting
  kServerError,       // [SYS/PERM]
  kProtocolError,     // an answer that breaks the protocol (bad STAT, line without end, ...)
  kCommandRefused,    // -ERR to RETR, DELE, QUIT and the like
  kMessageGone,       // the message the caller means is no longer in the mailbox
  kMessageNotUnique,  // more than one message has the identity the caller gave
  kNoIdentity,        // the caller gave no identity, or one no check hands out
  kNotChecked,        // no check of this account has shown which message a number means
  kOutOfMemory,
  kInternal,
};

// A few words naming the failure, e.g. "login rejected".
const char* ReasonText(Failure failure);

}  // namespace pop3
