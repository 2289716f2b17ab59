#include "imap_session.h"

#include "message_text.h"

namespace imap {
namespace {

using pop3::Failure;

constexpr char kCapabilityCommand[] = "CAPABILITY";

// A BYE: the server is about to close the connection.
Failure ByeFailure(const Response& response, bool greeting) {
  if (response.code == "UNAVAILABLE" || response.code == "LIMIT") return Failure::kServerBusy;
  if (response.code == "INUSE") return Failure::kMailboxInUse;
  // Without one of the codes above, a BYE in place of a greeting counts as a server turning new
  // connections away, while a BYE later on means an established session was cut off.
  return greeting ? Failure::kServerBusy : Failure::kConnectionLost;
}

}  // namespace

// The response code outranks the word: "NO [UNAVAILABLE]" becomes kServerBusy, so a passing outage
// is not reported as a wrong password. BAD matters only when none of these codes came with it. The
// comparisons rely on ParseResponse having put the code in upper case.
Failure LoginFailure(const Status& status) {
  const std::string& code = status.code;
  if (code == "UNAVAILABLE" || code == "LIMIT") return Failure::kServerBusy;
  if (code == "INUSE") return Failure::kMailboxInUse;
  if (code == "PRIVACYREQUIRED") return Failure::kLoginDisabled;
  if (code == "SERVERBUG") return Failure::kServerError;
  if (status.word == "BAD") return Failure::kCommandRefused;
  return Failure::kLoginRejected;  // AUTHENTICATIONFAILED, AUTHORIZATIONFAILED, EXPIRED or no code
}

// stream_ is declared before lines_, and lines_ before reader_, because each is built on the one
// before. lines_ must take *stream_, the member, since the parameter has been moved from by then.
Session::Session(std::unique_ptr<pop3::Stream> stream, const pop3::Deadline& deadline)
    : stream_(std::move(stream)), lines_(*stream_, deadline), reader_(lines_) {}

Failure Session::Open(pop3::Connector& connector, const pop3::Account& account, const pop3::Deadline& deadline,
                      pop3::TlsHistory* history, std::unique_ptr<Session>& session,
                      const std::vector<CommandText>& first, std::vector<std::string>* firstTags) {
  const bool implicitTls = account.implicitTls.value_or(account.port == kImapTlsPort);
  std::vector<std::string> ignoredTags;
  std::vector<std::string>& tags = firstTags ? *firstTags : ignoredTags;
  tags.clear();
  session.reset();
  if (Failure failure = pop3::CheckSettings(account); failure != Failure::kNone) return failure;
  std::unique_ptr<pop3::Stream> stream;
  if (Failure failure = connector.Connect(account.host, account.port, implicitTls, deadline, stream);
      failure != Failure::kNone) {
    return failure;
  }
  std::unique_ptr<Session> opened(new Session(std::move(stream), deadline));
  opened->secure_ = implicitTls;

  Response greeting;
  if (Failure failure = opened->reader_.Read(opened->bytes_); failure != Failure::kNone) return failure;
  if (!ParseResponse(opened->bytes_, greeting) || greeting.kind != Response::Kind::kUntagged) {
    return Failure::kProtocolError;
  }
  if (greeting.word == "BYE") return ByeFailure(greeting, true);
  if (greeting.word != "OK" && greeting.word != "PREAUTH") return Failure::kProtocolError;
  // PREAUTH skips the login and with it the STARTTLS before it: in the clear, from a server that
  // secured a session before, it is someone on the path answering for the server. Nothing goes out.
  if (greeting.word == "PREAUTH" &&
      !pop3::MayLogIn(history, account.host, account.port, account.user, opened->secure_)) {
    return opened->Fail(Failure::kTlsNoLongerOffered);
  }
  if (greeting.code == "CAPABILITY") opened->TakeCapabilities(greeting.codeArgument);
  if (!opened->capabilities_.known) {
    if (Failure failure = opened->AskCapabilities(); failure != Failure::kNone) return failure;
  }
  if (greeting.word == "OK") {
    if (!opened->secure_ && opened->capabilities_.startTls) {
      if (Failure failure = opened->UpgradeWithStartTls(); failure != Failure::kNone) return failure;
    }
    if (!pop3::MayLogIn(history, account.host, account.port, account.user, opened->secure_)) {
      return opened->Fail(Failure::kTlsNoLongerOffered);
    }
    if (account.method == pop3::LoginMethod::kBearerToken && !opened->secure_) {
      return opened->Fail(Failure::kTokenNeedsTls);
    }
    if (Failure failure = opened->LogIn(account, first, tags); failure != Failure::kNone) return failure;
  }
  // Behind the login where that allowed it, else now.
  if (tags.empty()) {
    if (Failure failure = opened->SendAll(first, tags); failure != Failure::kNone) return failure;
  }
  session = std::move(opened);
  return Failure::kNone;
}

// usable_ is never set back to true, so the first failure is final. kNone passes through without
// effect, which lets Write wrap the stream's result directly.
Failure Session::Fail(Failure failure) {
  if (failure != Failure::kNone) usable_ = false;
  return failure;
}

Failure Session::Write(std::string_view bytes) {
  // kInternal here means the session was used after a failure or a logout, not that the server did
  // something wrong.
  if (!usable_) return Failure::kInternal;
  return Fail(stream_->Write(bytes));
}

Failure Session::ReadResponse(Response& response) {
  if (!usable_) return Failure::kInternal;
  if (Failure failure = reader_.Read(bytes_); failure != Failure::kNone) return Fail(failure);
  if (!ParseResponse(bytes_, response)) return Fail(Failure::kProtocolError);
  if (response.kind != Response::Kind::kUntagged) return Failure::kNone;
  if (response.word == "BYE") {
    // A server that says goodbye to a login refuses it, for the reason its code gives if any.
    const Status refusal{response.word, response.code, response.codeArgument, response.text};
    if (loggingIn_) return Fail(LoginFailure(refusal));
    // A session whose token ran out ends with a goodbye that says so: a fresh token may go on.
    if (bearerLogin_ && sasl::SaysTokenExpired(response.code, response.text)) return Fail(Failure::kTokenRefused);
    return Fail(ByeFailure(response, false));
  }
  // Servers may tell what they can do at any time; the last word counts.
  if (response.word == "CAPABILITY") TakeCapabilities(response.data);
  if (response.code == "CAPABILITY") TakeCapabilities(response.codeArgument);
  return Failure::kNone;
}

Failure Session::AwaitContinuation(const std::string& tag, const UntaggedSink& sink, bool& answered,
                                   std::string* text) {
  answered = false;
  for (;;) {
    Response response;
    if (Failure failure = ReadResponse(response); failure != Failure::kNone) return failure;
    if (response.kind == Response::Kind::kContinuation) {
      if (text) *text = response.text;
      return Failure::kNone;
    }
    if (response.kind == Response::Kind::kUntagged) {
      if (sink) sink(response);
      continue;
    }
    if (response.tag != tag) return Fail(Failure::kProtocolError);  // only one command is ever open here
    answered_[tag] = Status{response.word, response.code, response.codeArgument, response.text};
    answered = true;
    return Failure::kNone;
  }
}

std::string Session::NewTag() { return "P" + std::to_string(nextTag_++); }

Failure Session::Send(const CommandText& command, std::string& tag, const UntaggedSink& sink) {
  // The tag is set before anything is written, so the caller has it even when the server refuses
  // the command halfway through.
  tag = NewTag();
  const std::vector<std::string>& parts = command.Parts();
  std::string pending = tag + " " + parts[0];
  // Parts alternate between command text and literal, beginning and ending with text. Five parts
  // make three writes: part 0, then parts 1 and 2 together, then parts 3 and 4, with a wait for
  // the go-ahead after the first and the second write.
  for (std::size_t i = 1; i + 1 < parts.size(); i += 2) {
    pending += "\r\n";
    if (Failure failure = Write(pending); failure != Failure::kNone) return failure;
    bool answered = false;
    if (Failure failure = AwaitContinuation(tag, sink, answered); failure != Failure::kNone) return failure;
    // The refusal is not a failure of Send. Its status sits in answered_, and the caller learns of
    // it from Await; the literal is never sent.
    if (answered) return Failure::kNone;
    pending = parts[i] + parts[i + 1];
  }
  pending += "\r\n";
  return Write(pending);
}

bool Session::TakeAnswer(const std::string& tag, Status& status) {
  auto early = answered_.find(tag);
  if (early == answered_.end()) return false;
  status = early->second;
  // An answer can be taken once. A second Await for the same tag would go on reading for something
  // that has already come.
  answered_.erase(early);
  return true;
}

Failure Session::Await(const std::string& tag, const UntaggedSink& sink, Status& status) {
  for (;;) {
    // Must come before reading: the answer may have been consumed while another tag was awaited,
    // and waiting for it on the wire would then last until the read fails.
    if (TakeAnswer(tag, status)) return Failure::kNone;
    Response response;
    if (Failure failure = ReadResponse(response); failure != Failure::kNone) return failure;
    switch (response.kind) {
      case Response::Kind::kContinuation:
        return Fail(Failure::kProtocolError);  // nothing of ours is waiting for one
      case Response::Kind::kUntagged:
        if (sink) sink(response);
        break;
      case Response::Kind::kTagged: {
        Status answer{response.word, response.code, response.codeArgument, response.text};
        if (response.tag == tag) {
          status = answer;
          return Failure::kNone;
        }
        // Another command of ours still open (sent, not yet awaited) may finish first.
        if (response.tag.size() < 2 || response.tag[0] != 'P' || answered_.size() > 64) {
          return Fail(Failure::kProtocolError);
        }
        std::uint32_t number = 0;
        // Only tags handed out so far are accepted. With nextTag_ at 4, "P3" is parked, while "P4"
        // and "P03" are refused, the latter because ParseNumber takes no leading zero.
        if (!ParseNumber(response.tag.substr(1), number) || number >= nextTag_) return Fail(Failure::kProtocolError);
        answered_[response.tag] = answer;
        break;
      }
    }
  }
}

Failure Session::Run(const CommandText& command, const UntaggedSink& sink, Status& status) {
  std::string tag;
  if (Failure failure = Send(command, tag, sink); failure != Failure::kNone) return failure;
  return Await(tag, sink, status);
}

void Session::LogoutWithoutWaiting() {
  // The result of the write is ignored, since nothing depends on it any more; the session counts
  // as finished either way.
  if (usable_) Write(NewTag() + " LOGOUT\r\n");
  usable_ = false;
}

bool Session::RefusesToken(const Status& status) const {
  return bearerLogin_ && status.word == "NO" && sasl::SaysTokenExpired(status.code, status.text);
}

Failure Session::AskCapabilities() {
  std::string tag;
  if (Failure failure = Send(CommandText(kCapabilityCommand), tag); failure != Failure::kNone) return failure;
  return AwaitCapabilities(tag);
}

Failure Session::AwaitCapabilities(const std::string& tag) {
  capabilities_ = Capabilities{};
  Status status;
  if (Failure failure = Await(tag, {}, status); failure != Failure::kNone) return failure;
  if (RefusesToken(status)) return Fail(Failure::kTokenRefused);
  if (!status.Ok() || !capabilities_.known) return Fail(Failure::kProtocolError);
  return Failure::kNone;
}

Failure Session::UpgradeWithStartTls() {
  Status status;
  if (Failure failure = Run(CommandText("STARTTLS"), {}, status); failure != Failure::kNone) return failure;
  // A refusal ends the session instead of continuing in the clear, so no password follows it.
  if (!status.Ok()) return Fail(Failure::kStartTlsRefused);
  // Bytes after the OK came in the clear; reading them as if TLS had carried them would let anyone
  // on the path answer for the server.
  if (lines_.HasBufferedBytes()) return Fail(Failure::kProtocolError);
  // What was advertised before TLS may have been forged, so ask again: the question goes out with the
  // end of the handshake, and its answer is read once the certificate passed.
  const std::string tag = NewTag();
  if (Failure failure = stream_->StartTls(tag + " " + kCapabilityCommand + "\r\n"); failure != Failure::kNone) {
    return Fail(failure);
  }
  // Set only after StartTls succeeded; Open passes it to MayLogIn.
  secure_ = true;
  return AwaitCapabilities(tag);
}

Failure Session::SendAll(const std::vector<CommandText>& commands, std::vector<std::string>& tags) {
  for (const CommandText& command : commands) {
    // One tag is added per command and in the same order, so tags match commands by index. On a
    // failure the last tag belongs to the command that could not be sent.
    tags.emplace_back();
    if (Failure failure = Send(command, tags.back()); failure != Failure::kNone) return failure;
  }
  return Failure::kNone;
}

void Session::TakeCapabilities(std::string_view words) {
  capabilities_ = ParseCapabilities(words);
  bearer_ = sasl::BearerMechanisms{};
  sasl::AddImapCapabilities(words, bearer_);
}

Failure Session::AuthenticateBearer(const pop3::Account& account, Status& status) {
  const sasl::BearerMechanism mechanism = sasl::Choose(bearer_);
  // No password fallback: the secret is a token, which only these mechanisms carry.
  if (mechanism == sasl::BearerMechanism::kNone) return Fail(Failure::kNoTokenLogin);
  sasl::WipedText response;
  response.text = pop3::BearerResponse(mechanism, account);
  const bool initial = capabilities_.saslIr;
  sasl::WipedText line;
  line.text = NewTag();
  const std::string tag = line.text;
  line.text += std::string(" AUTHENTICATE ") + sasl::MechanismName(mechanism);
  if (initial) line.text += " " + response.text;
  line.text += "\r\n";
  if (Failure failure = Write(line.text); failure != Failure::kNone) return failure;
  int responses = initial ? 1 : 0;
  bool challenged = false;
  sasl::FailureChallenge challenge;
  for (;;) {
    if (TakeAnswer(tag, status)) break;
    bool answered = false;
    std::string text;
    if (Failure failure = AwaitContinuation(tag, {}, answered, &text); failure != Failure::kNone) {
      return pop3::TokenLoginFailure(failure, challenge);  // a goodbye in answer to the token
    }
    if (answered) continue;
    while (!text.empty() && text.front() == ' ') text.erase(text.begin());
    while (!text.empty() && text.back() == ' ') text.pop_back();
    // The empty challenge asks for the response: no SASL-IR, or the server ignored it there.
    if (text.empty() && !challenged && (responses == 0 || (initial && responses == 1))) {
      ++responses;
      line.text = response.text + "\r\n";
      if (Failure failure = Write(line.text); failure != Failure::kNone) return failure;
      continue;
    }
    if (text.empty() || challenged || responses == 0) {
      Write("*\r\n");  // cancels the exchange; the server then answers BAD
      return Fail(Failure::kProtocolError);
    }
    // A failure challenge: the server says why, and says no once it has the dummy response.
    challenged = true;
    challenge = sasl::ReadFailureChallenge(text);
    if (Failure failure = Write(sasl::DummyResponse(mechanism) + "\r\n"); failure != Failure::kNone) return failure;
  }
  if (status.Ok() && !challenged) return Failure::kNone;
  if (status.Ok()) return Fail(Failure::kProtocolError);  // let in after saying why not
  return Fail(pop3::TokenLoginFailure(LoginFailure(status), challenge));
}

Failure Session::AuthenticatePlain(const pop3::Account& account, const std::vector<CommandText>& first,
                                   std::vector<std::string>& firstTags, Status& status) {
  const std::string response = pop3::SaslPlainResponse(account);
  CommandText command("AUTHENTICATE PLAIN");
  // With SASL-IR the credentials travel in the command line itself; otherwise they wait for the
  // server's "+" below.
  if (capabilities_.saslIr) command.Add(" " + response);
  std::string tag;
  if (Failure failure = Send(command, tag); failure != Failure::kNone) return failure;
  bool answered = false;
  if (!capabilities_.saslIr) {
    if (Failure failure = AwaitContinuation(tag, {}, answered); failure != Failure::kNone) return failure;
    if (!answered) {
      if (Failure failure = Write(response + "\r\n"); failure != Failure::kNone) return failure;
    }
  }
  // PLAIN has no second challenge, so what follows the response is read as commands.
  if (!answered) {
    if (Failure failure = SendAll(first, firstTags); failure != Failure::kNone) return failure;
  }
  for (;;) {
    // An answer is taken in two steps: AwaitContinuation parks it, and the next pass picks it up
    // here. If the server refused before the credentials were sent, the first pass already finds
    // it.
    if (TakeAnswer(tag, status)) return Failure::kNone;
    bool done = false;
    if (Failure failure = AwaitContinuation(tag, {}, done); failure != Failure::kNone) return failure;
    if (!done) {
      // A second challenge PLAIN does not have: cancel, which the server answers with BAD.
      Write("*\r\n");
      return Fail(Failure::kProtocolError);
    }
  }
}

Failure Session::LogIn(const pop3::Account& account, const std::vector<CommandText>& first,
                       std::vector<std::string>& firstTags) {
  // The capabilities after login may differ (MOVE, UIDPLUS ...), and not every server sends them with
  // the OK: they are asked for right behind the login, so that their answer comes before the answers
  // to `first`, whose untagged data only the caller can take.
  std::vector<CommandText> behind{CommandText(kCapabilityCommand)};
  behind.insert(behind.end(), first.begin(), first.end());
  std::vector<std::string> behindTags;
  Status status;
  loggingIn_ = true;
  if (account.method == pop3::LoginMethod::kBearerToken) {
    // Nothing goes behind the response: a failure challenge may come, whose answer is the next line.
    if (Failure failure = AuthenticateBearer(account, status); failure != Failure::kNone) return failure;
    bearerLogin_ = true;
  } else if (capabilities_.authPlain) {
    if (Failure failure = AuthenticatePlain(account, behind, behindTags, status); failure != Failure::kNone) {
      return failure;
    }
  } else if (!capabilities_.loginDisabled) {
    // In UTF-8, as AUTHENTICATE PLAIN sends them and servers keep them; 8-bit strings go as literals.
    CommandText command("LOGIN ");
    command.AddString(mail_message::AnsiToUtf8(account.user))
        .Add(" ")
        .AddString(mail_message::AnsiToUtf8(account.password));
    std::string tag;
    if (Failure failure = Send(command, tag); failure != Failure::kNone) return failure;
    if (Failure failure = SendAll(behind, behindTags); failure != Failure::kNone) return failure;
    if (Failure failure = Await(tag, {}, status); failure != Failure::kNone) return failure;
  } else {
    return Fail(Failure::kLoginDisabled);
  }
  loggingIn_ = false;
  if (!status.Ok()) return Fail(LoginFailure(status));
  // The server answered before it took what was to follow the login.
  if (behindTags.empty()) return AskCapabilities();
  firstTags.assign(behindTags.begin() + 1, behindTags.end());
  return AwaitCapabilities(behindTags.front());
}

}  // namespace imap
