/*
 * Opens a POP3 connection, secures it where the settings, the server or the TLS history call for
 * it, logs in, and then carries commands and answers until QUIT. Open runs greeting, capabilities,
 * STLS and login in turn and hands out a Session only after the login succeeded. The methods share
 * usable_: once a failure, a stopped read or QUIT clears it, Send, ReadStatus and ReadLines refuse
 * to touch the stream. They also share line_, which the next read overwrites.
 */
#include "session.h"

#include <cctype>

#include "base64.h"
#include "md5.h"
#include "message_text.h"

namespace pop3 {
namespace {

// Holds its own CRLF because it is sent as raw bytes, both by ReadCapabilities and along with the
// TLS handshake.
constexpr char kCapabilityQuestion[] = "CAPA\r\n";

bool HasLineBreakOrNul(const std::string& text) {
  // The length 3 is needed: built from the literal alone, the set would end at the NUL and not
  // contain it. A line break in a user name would end the command line early and start another.
  return text.find_first_of(std::string("\r\n\0", 3)) != std::string::npos;
}

// Nothing has been sent to log in yet, so a refusal here cannot be about the password and is
// reported as a busy server.
Failure GreetingFailure(const StatusLine& status) {
  Failure failure = LoginFailure(status);
  return failure == Failure::kLoginRejected ? Failure::kServerBusy : failure;
}

// "+OK" is not a continuation: the plus must stand alone or be followed by a space.
bool IsContinuation(const std::string& line) { return line == "+" || line.rfind("+ ", 0) == 0; }

// The text of a continuation line ("+ <text>"), without the spaces around it.
std::string_view ContinuationText(std::string_view line) {
  // The line must start with "+", as IsContinuation has checked. The result is a view into the
  // caller's line, and "+" and "+ " both give an empty text.
  line.remove_prefix(1);
  while (!line.empty() && line.front() == ' ') line.remove_prefix(1);
  while (!line.empty() && line.back() == ' ') line.remove_suffix(1);
  return line;
}

// The mechanisms of a CAPA line "SASL <name> ...".
void AddSaslLine(std::string_view line, sasl::BearerMechanisms& mechanisms) {
  // "SASL PLAIN XOAUTH2" passes on "PLAIN XOAUTH2"; a bare "SASL" names no mechanism and is left
  // alone.
  if (line.size() < 5 || line[4] != ' ') return;
  for (std::size_t i = 0; i < 4; ++i) {
    if (std::toupper(static_cast<unsigned char>(line[i])) != "SASL"[i]) return;
  }
  sasl::AddMechanismList(line.substr(5), mechanisms);
}

}  // namespace

// Runs before any connection is made. An empty password passes here, but an empty token does not,
// since TokenFits refuses it.
Failure CheckSettings(const Account& account) {
  if (account.host.empty() || account.user.empty() || HasLineBreakOrNul(account.host) ||
      HasLineBreakOrNul(account.user) || HasLineBreakOrNul(account.password) || account.port < 1 ||
      account.port > 65535) {
    return Failure::kBadSettings;
  }
  if (account.method == LoginMethod::kBearerToken && !sasl::TokenFits(account.password)) return Failure::kBadSettings;
  return Failure::kNone;
}

std::string BearerResponse(sasl::BearerMechanism mechanism, const Account& account) {
  // Only the user name is converted; a token that passed CheckSettings is plain ASCII already.
  return sasl::BearerResponse(mechanism, mail_message::AnsiToUtf8(account.user), account.password);
}

// Only a rejected login is looked into further; a locked mailbox or a busy server stays what it
// is. With no challenge, or an unreadable one, the token counts as refused.
Failure TokenLoginFailure(Failure loginFailure, const sasl::FailureChallenge& challenge) {
  if (loginFailure != Failure::kLoginRejected) return loginFailure;
  return challenge.verdict == sasl::ChallengeVerdict::kScopeRefused ? Failure::kScopeRefused : Failure::kTokenRefused;
}

std::string SaslPlainResponse(const Account& account) {
  // The fields are an empty authorization identity, the user and the password, separated by NULs.
  // The explicit length 1 matters, as std::string("\0") would be empty.
  return base64::Encode(std::string("\0", 1) + mail_message::AnsiToUtf8(account.user) + std::string("\0", 1) +
                        mail_message::AnsiToUtf8(account.password));
}

// The reader keeps references to the stream and the deadline, so the deadline must outlive the
// session.
Session::Session(std::unique_ptr<Stream> stream, const Deadline& deadline)
    : stream_(std::move(stream)), reader_(*stream_, deadline) {}

Failure Session::Open(Connector& connector, const Account& account, const Deadline& deadline,
                      std::unique_ptr<Session>& session, TlsHistory* history) {
  session.reset();
  if (Failure failure = CheckSettings(account); failure != Failure::kNone) return failure;
  // An explicit setting wins; without one, the port decides.
  bool implicitTls = account.implicitTls.value_or(account.port == kImplicitTlsPort);
  std::unique_ptr<Stream> stream;
  if (Failure failure = connector.Connect(account.host, account.port, implicitTls, deadline, stream);
      failure != Failure::kNone) {
    return failure;
  }
  std::unique_ptr<Session> opened(new Session(std::move(stream), deadline));
  opened->secure_ = implicitTls;

  StatusLine greeting;
  if (Failure failure = opened->ReadStatus(greeting); failure != Failure::kNone) return failure;
  if (!greeting.ok) return GreetingFailure(greeting);
  // Kept from the greeting, the only place it is sent; LogIn uses it only when the connection
  // stays in the clear.
  std::string apopTimestamp = ApopTimestamp(greeting.text);

  if (!opened->secure_ && SecuredBefore(history, account.host, account.port, account.user)) {
    // It must upgrade again, whatever it says it can do in the clear (asked again inside TLS anyway):
    // STLS at once saves a round trip, and a refusal leaves nothing to log in with.
    if (Failure failure = opened->UpgradeWithStls(); failure != Failure::kNone) {
      return failure == Failure::kStartTlsRefused ? Failure::kTlsNoLongerOffered : failure;
    }
  } else {
    if (Failure failure = opened->ReadCapabilities(); failure != Failure::kNone) return failure;
    if (!opened->secure_ && opened->capabilities_.stls) {
      if (Failure failure = opened->UpgradeWithStls(); failure != Failure::kNone) return failure;
    }
  }
  // Asked after any upgrade, when secure_ has its final value, and before any credential is sent.
  if (!MayLogIn(history, account.host, account.port, account.user, opened->secure_)) {
    return opened->Fail(Failure::kTlsNoLongerOffered);
  }
  if (account.method == LoginMethod::kBearerToken && !opened->secure_) return opened->Fail(Failure::kTokenNeedsTls);
  if (Failure failure = opened->LogIn(account, apopTimestamp); failure != Failure::kNone) return failure;
  // The caller's pointer is filled only here, so after a failure it is null.
  session = std::move(opened);
  return Failure::kNone;
}

// kNone passes through untouched, so a result can be wrapped without testing it first. After a
// failure it is unknown where in the server's answers the stream stands, so the session is given
// up.
Failure Session::Fail(Failure failure) {
  if (failure != Failure::kNone) usable_ = false;
  return failure;
}

// The text must bring its own line ends and may hold several commands, as RunCommands sends them.
// Success means only that they were written: their answers must still be read, in the same order.
Failure Session::Send(std::string_view commands) {
  if (!usable_) return Failure::kInternal;
  return Fail(stream_->Write(commands));
}

// An -ERR is not a failure here: the result is kNone and status.ok is false, so callers have to
// check both.
Failure Session::ReadStatus(StatusLine& status) {
  if (!usable_) return Failure::kInternal;
  if (Failure failure = reader_.ReadLine(line_, kStatusLineKeep, kStatusLineLimit); failure != Failure::kNone) {
    return Fail(failure);
  }
  if (!ParseStatusLine(line_, status)) return Fail(Failure::kProtocolError);
  return Failure::kNone;
}

// Answers to earlier commands must have been read already, or `status` would belong to one of
// them.
Failure Session::Command(std::string_view command, StatusLine& status) {
  std::string line(command);
  line += "\r\n";
  if (Failure failure = Send(line); failure != Failure::kNone) return failure;
  return ReadStatus(status);
}

Failure Session::ReadLines(const LineSink& sink, std::size_t lineKeep, std::size_t totalLimit, bool* stopped) {
  if (stopped) *stopped = false;
  if (!usable_) return Failure::kInternal;
  // The limit applies to this answer alone, line ends and stuffing dots included.
  std::size_t start = reader_.Consumed();
  for (;;) {
    bool cut = false;
    // One more byte is kept than the sink is promised: the stuffing dot.
    if (Failure failure = reader_.ReadLine(line_, lineKeep + 1, totalLimit, &cut); failure != Failure::kNone) {
      return Fail(failure);
    }
    // ReadLine limits a single line only; this check stops an endless run of short ones.
    if (reader_.Consumed() - start > totalLimit) return Fail(Failure::kProtocolError);
    std::string_view line = line_;
    if (!line.empty() && line.front() == '.') {
      // With a lineKeep of 0 a line ".abc" is kept as "." with `cut` set; without the test it
      // would pass for the end of the answer.
      if (line.size() == 1 && !cut) return Failure::kNone;
      line.remove_prefix(1);
    }
    // A line without a stuffing dot may hold one byte too many: with a lineKeep of 4, "abcde"
    // arrives whole and uncut, and is cut to "abcd" here.
    if (line.size() > lineKeep) {
      line = line.substr(0, lineKeep);
      cut = true;
    }
    if (sink(line, cut) == Verdict::kStop) {
      // The rest of the answer is still to come and would be taken for the reply to the next
      // command, so none may follow. The result is still kNone; `stopped` tells this from a
      // complete answer.
      usable_ = false;
      if (stopped) *stopped = true;
      return Failure::kNone;
    }
  }
}

Failure Session::ReadCapabilities() {
  if (Failure failure = Send(kCapabilityQuestion); failure != Failure::kNone) return failure;
  return ReadCapabilityAnswer();
}

// Split from the question because after STLS that has already gone out with the handshake.
// Clearing both sets first keeps nothing that was advertised in the clear.
Failure Session::ReadCapabilityAnswer() {
  capabilities_ = Capabilities{};
  bearer_ = sasl::BearerMechanisms{};
  StatusLine status;
  if (Failure failure = ReadStatus(status); failure != Failure::kNone) return failure;
  // No bearer mechanism is noted in this case, so a token login ends in kNoTokenLogin.
  if (!status.ok) return Failure::kNone;  // an RFC 1939 server: every optional command is tried
  capabilities_.known = true;
  return ReadLines(
      [this](std::string_view line, bool) {
        AddCapabilityLine(line, capabilities_);
        AddSaslLine(line, bearer_);
        return Verdict::kMore;
      },
      1024, kCapaLimit);
}

Failure Session::UpgradeWithStls() {
  StatusLine status;
  if (Failure failure = Command("STLS", status); failure != Failure::kNone) return failure;
  // A refusal ends the session rather than going on in the clear.
  if (!status.ok) return Fail(Failure::kStartTlsRefused);
  // Bytes after the +OK came in the clear; reading them as if TLS had carried them would let
  // anyone on the path answer for the server.
  if (reader_.HasBufferedBytes()) return Fail(Failure::kProtocolError);
  // What was advertised before TLS may have been forged, so ask again: the question goes out with the
  // end of the handshake, and its answer is read once the certificate passed.
  if (Failure failure = stream_->StartTls(kCapabilityQuestion); failure != Failure::kNone) return Fail(failure);
  secure_ = true;
  return ReadCapabilityAnswer();
}

// Takes the first way that applies: bearer token, AUTH PLAIN inside TLS, APOP in the clear when
// the greeting had a timestamp, then USER and PASS. A refusal is final; the next way is not tried.
Failure Session::LogIn(const Account& account, const std::string& apopTimestamp) {
  StatusLine status;
  if (account.method == LoginMethod::kBearerToken) return BearerLogin(account);
  if (secure_ && capabilities_.saslPlain) return SaslPlain(account);
  if (!secure_ && !apopTimestamp.empty()) {
    // The digest covers the timestamp followed by the password, so the password itself is not
    // sent.
    std::string command = "APOP " + account.user + " " + Md5Hex(apopTimestamp + account.password);
    if (Failure failure = Command(command, status); failure != Failure::kNone) return failure;
    return status.ok ? Failure::kNone : Fail(LoginFailure(status));
  }
  if (Failure failure = Command("USER " + account.user, status); failure != Failure::kNone) return failure;
  if (!status.ok) return Fail(LoginFailure(status));
  if (Failure failure = Command("PASS " + account.password, status); failure != Failure::kNone) return failure;
  return status.ok ? Failure::kNone : Fail(LoginFailure(status));
}

Failure Session::SaslPlain(const Account& account) {
  const std::string response = SaslPlainResponse(account);
  if (Failure failure = Send("AUTH PLAIN " + response + "\r\n"); failure != Failure::kNone) return failure;
  for (int round = 0;; ++round) {
    if (Failure failure = reader_.ReadLine(line_, kStatusLineKeep, kStatusLineLimit); failure != Failure::kNone) {
      return Fail(failure);
    }
    // A server that ignores the initial response asks for it with "+ ".
    bool continuation = line_ == "+" || line_.rfind("+ ", 0) == 0;
    // Only the first continuation is answered with the response; a second one cancels the
    // exchange, so the loop reads at most two lines.
    if (continuation && round == 0) {
      if (Failure failure = Send(response + "\r\n"); failure != Failure::kNone) return failure;
      continue;
    }
    if (continuation) {
      Send("*\r\n");  // cancels the exchange; the server then answers -ERR
      return Fail(Failure::kProtocolError);
    }
    StatusLine status;
    if (!ParseStatusLine(line_, status)) return Fail(Failure::kProtocolError);
    return status.ok ? Failure::kNone : Fail(LoginFailure(status));
  }
}

Failure Session::BearerLogin(const Account& account) {
  const sasl::BearerMechanism mechanism = sasl::Choose(bearer_);
  // No password fallback: the secret is a token, which only these mechanisms carry.
  if (mechanism == sasl::BearerMechanism::kNone) return Fail(Failure::kNoTokenLogin);
  sasl::WipedText response;
  response.text = BearerResponse(mechanism, account) + "\r\n";
  sasl::WipedText command;
  command.text = std::string("AUTH ") + sasl::MechanismName(mechanism);
  // Counts the command, the space and the response with its CRLF. When that exceeds the limit,
  // "AUTH XOAUTH2" goes out alone and the response waits for the server's empty challenge.
  const bool initial = command.text.size() + 1 + response.text.size() <= kAuthCommandLimit;
  command.text += initial ? " " + response.text : std::string("\r\n");
  if (Failure failure = Send(command.text); failure != Failure::kNone) return failure;
  // Counts how often the response was sent; together with `challenged` it tells which continuation
  // lines are still in order.
  int responses = initial ? 1 : 0;
  bool challenged = false;
  sasl::FailureChallenge challenge;
  for (;;) {
    if (Failure failure = reader_.ReadLine(line_, kStatusLineKeep, kStatusLineLimit); failure != Failure::kNone) {
      return Fail(failure);
    }
    if (IsContinuation(line_)) {
      const std::string_view text = ContinuationText(line_);
      // The empty challenge asks for the response: it did not fit the command, or the server
      // ignored it there.
      if (text.empty() && !challenged && (responses == 0 || (initial && responses == 1))) {
        // Sent with the command, the response may go once more (1 to 2); sent without it, it goes
        // just once (0 to 1). A further empty challenge is a protocol error.
        ++responses;
        if (Failure failure = Send(response.text); failure != Failure::kNone) return failure;
        continue;
      }
      // Also out of order are a second challenge after the dummy response, and a challenge with
      // text before any response was sent.
      if (text.empty() || challenged || responses == 0) {
        Send("*\r\n");  // cancels the exchange; the server then answers -ERR
        return Fail(Failure::kProtocolError);
      }
      // A failure challenge: the server says why, and says no once it has the dummy response.
      challenged = true;
      // `text` points into line_, so it has to be read before the loop fetches the next line.
      challenge = sasl::ReadFailureChallenge(text);
      if (Failure failure = Send(sasl::DummyResponse(mechanism) + "\r\n"); failure != Failure::kNone) return failure;
      continue;
    }
    StatusLine status;
    if (!ParseStatusLine(line_, status)) return Fail(Failure::kProtocolError);
    if (status.ok && !challenged) return Failure::kNone;
    if (status.ok) return Fail(Failure::kProtocolError);  // let in after saying why not
    // Without a challenge the verdict is still kUnreadable, which turns a rejected login into
    // kTokenRefused.
    return Fail(TokenLoginFailure(LoginFailure(status), challenge));
  }
}

// Waits for the answer because the server carries out deletions only at QUIT: kNone means it
// confirmed them, kCommandRefused that it answered -ERR.
Failure Session::Quit() {
  if (!usable_) return Failure::kConnectionLost;
  StatusLine status;
  if (Failure failure = Command("QUIT", status); failure != Failure::kNone) return failure;
  usable_ = false;
  return status.ok ? Failure::kNone : Failure::kCommandRefused;
}

// Leaves the answer unread, so it suits only sessions whose deletions need no confirmation. On a
// session that is no longer usable it sends nothing.
void Session::QuitWithoutWaiting() {
  if (usable_) Send("QUIT\r\n");
  usable_ = false;
}

}  // namespace pop3
