// One logged-in POP3 session: connection, greeting, TLS (implicit on port 995, STLS when offered),
// capabilities and login. Commands after login go through Send and the Read functions.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "deadline.h"
#include "failure.h"
#include "line_reader.h"
#include "reply_parsing.h"
#include "sasl_bearer.h"
#include "stream.h"
#include "tls_history.h"

namespace pop3 {

// How an account logs in: with a password, or with an OAuth 2.0 access token (sent by SASL
// OAUTHBEARER or XOAUTH2, only ever inside TLS).
enum class LoginMethod { kPassword, kBearerToken };

struct Account {
  std::string host;
  std::string user;
  std::string password;  // with kBearerToken: the access token
  int port = 110;
  // TLS from the first byte; unset: on port 995 only.
  std::optional<bool> implicitTls = std::nullopt;
  LoginMethod method = LoginMethod::kPassword;
};

constexpr int kImplicitTlsPort = 995;

// kBadSettings for an empty host or user, a port out of range, line breaks or NULs in any text, a
// token that is empty or holds anything but printable ASCII.
Failure CheckSettings(const Account& account);

// The SASL PLAIN response for the account's credentials: UTF-8 (RFC 4616), base64. The account holds
// ANSI text; the commands without a charset (USER/PASS, APOP, IMAP LOGIN) send those bytes as they are.
std::string SaslPlainResponse(const Account& account);

// The SASL response of a token login (sasl_bearer.h) for the account's user name in UTF-8.
std::string BearerResponse(sasl::BearerMechanism mechanism, const Account& account);

// What a refused token login means, from `loginFailure` (the refusal read as a password login's):
// the server's own reason where it gives one (busy, mailbox in use ...), else a refused token, or a
// token without the scope for mail when the failure challenge (if any) said so.
Failure TokenLoginFailure(Failure loginFailure, const sasl::FailureChallenge& challenge);

// What a reader of a multi-line answer wants after one line.
enum class Verdict { kMore, kStop };
// One line of a multi-line answer, dot-stuffing undone; `cut` when the line was longer than kept.
using LineSink = std::function<Verdict(std::string_view line, bool cut)>;

class Session {
 public:
  // Connects and logs in. Credentials are sent only over TLS when the server offers TLS at all, and,
  // with a `history`, never without TLS to a server that secured a session before: such a server is
  // sent STLS right after its greeting, and refusing it is kTlsNoLongerOffered, as is not offering it;
  // a session secured now is added to it. A token goes only inside TLS
  // (kTokenNeedsTls before anything of it is sent) and only by OAUTHBEARER or XOAUTH2 (kNoTokenLogin
  // when the server offers neither); the server refusing it is kTokenRefused or kScopeRefused.
  static Failure Open(Connector& connector, const Account& account, const Deadline& deadline,
                      std::unique_ptr<Session>& session, TlsHistory* history = nullptr);

  const Capabilities& ServerCapabilities() const { return capabilities_; }
  // Whether several commands may be on their way at once.
  bool Pipelining() const { return capabilities_.pipelining; }

  // Sends command lines (each with its CRLF).
  Failure Send(std::string_view commands);
  Failure ReadStatus(StatusLine& status);
  // Sends one command and reads its status line.
  Failure Command(std::string_view command, StatusLine& status);
  // Reads the lines of a multi-line answer up to its terminating ".". When the sink says kStop the
  // rest of the answer is left unread (`stopped` is set) and the session can take no more commands.
  Failure ReadLines(const LineSink& sink, std::size_t lineKeep, std::size_t totalLimit, bool* stopped = nullptr);

  // QUIT, which makes the server carry out deletions; fails unless the server confirms.
  Failure Quit();
  // QUIT without waiting for the answer: for sessions that changed nothing, it saves a round trip.
  void QuitWithoutWaiting();
  // False after a failure or an answer left half read: only dropping the connection is left.
  bool Usable() const { return usable_; }

 private:
  Session(std::unique_ptr<Stream> stream, const Deadline& deadline);
  // CAPA and its answer; the answer alone when the question went out already.
  Failure ReadCapabilities();
  Failure ReadCapabilityAnswer();
  Failure UpgradeWithStls();
  Failure LogIn(const Account& account, const std::string& apopTimestamp);
  Failure SaslPlain(const Account& account);
  Failure BearerLogin(const Account& account);
  Failure Fail(Failure failure);

  std::unique_ptr<Stream> stream_;
  LineReader reader_;
  std::string line_;
  Capabilities capabilities_;
  sasl::BearerMechanisms bearer_;  // from the SASL line of CAPA
  bool secure_ = false;
  bool usable_ = true;
};

// Limits on what a server may send; beyond them an answer is a protocol error.
constexpr std::size_t kStatusLineKeep = 4 * 1024;
constexpr std::size_t kStatusLineLimit = 64 * 1024;
constexpr std::size_t kCapaLimit = 64 * 1024;
// RFC 5034: AUTH with its initial response only while the command line stays within 255 octets
// (CRLF included); a longer response waits for the server's empty challenge.
constexpr std::size_t kAuthCommandLimit = 255;

}  // namespace pop3
