// One logged-in IMAP session: connection, greeting, TLS (from the first byte, or STARTTLS when
// offered, which must then succeed), capabilities and login. Commands after login are sent with
// Send, several at once where the protocol allows it, and their tagged answers read with Await;
// untagged responses go to the caller's sink, whenever they come.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "capabilities.h"
#include "command_text.h"
#include "deadline.h"
#include "failure.h"
#include "line_reader.h"
#include "protocol_choice.h"
#include "response.h"
#include "response_reader.h"
#include "sasl_bearer.h"
#include "session.h"
#include "stream.h"
#include "tls_history.h"

namespace imap {

// The tagged answer to one command.
struct Status {
  std::string word;  // OK, NO or BAD
  std::string code;
  std::string codeArgument;
  std::string text;
  bool Ok() const { return word == "OK"; }
};

using UntaggedSink = std::function<void(const Response& response)>;

class Session {
 public:
  // Connects and logs in, with TLS from the first byte when the account says so (by default on
  // port 993). With a `history`, a server that secured a session before is never logged
  // into without TLS, nor taken at its word when it greets in the clear as logged in already (both
  // kTlsNoLongerOffered), and a session secured now is added to it. `first` are sent
  // right behind the login, saving a round trip; `firstTags` receives their tags for Await. They fail
  // harmlessly (and the session with them) when the login does. A token goes only inside TLS and only by
  // AUTHENTICATE OAUTHBEARER or XOAUTH2, with nothing sent behind it (kTokenNeedsTls, kNoTokenLogin as
  // for POP3); a refusal of it, or a later goodbye saying it expired, is kTokenRefused or kScopeRefused
  // (a later NO saying so too: RefusesToken).
  static pop3::Failure Open(pop3::Connector& connector, const pop3::Account& account, const pop3::Deadline& deadline,
                            pop3::TlsHistory* history, std::unique_ptr<Session>& session,
                            const std::vector<CommandText>& first = {}, std::vector<std::string>* firstTags = nullptr);

  const Capabilities& ServerCapabilities() const { return capabilities_; }

  // Sends a command; `tag` names it for Await. Literals wait for the server's go-ahead (untagged
  // responses meanwhile go to `sink`); a server that refuses instead has answered the command.
  pop3::Failure Send(const CommandText& command, std::string& tag, const UntaggedSink& sink = {});
  // Reads until the tagged answer to `tag`, handing untagged responses to `sink`.
  pop3::Failure Await(const std::string& tag, const UntaggedSink& sink, Status& status);
  // Send and Await in one.
  pop3::Failure Run(const CommandText& command, const UntaggedSink& sink, Status& status);
  // LOGOUT without waiting: for sessions whose outcome is settled.
  void LogoutWithoutWaiting();
  // Whether a refused command refused the token: a NO that says it expired, in a session logged in with
  // one. Servers that check the token at each command say so there rather than with a goodbye.
  bool RefusesToken(const Status& status) const;

 private:
  Session(std::unique_ptr<pop3::Stream> stream, const pop3::Deadline& deadline);
  pop3::Failure ReadResponse(Response& response);
  pop3::Failure Write(std::string_view bytes);
  // The answer to `tag` when it came while another was awaited.
  bool TakeAnswer(const std::string& tag, Status& status);
  // Reads until the server's "+" (its text into `text` when given); `answered` when the tagged answer
  // to `tag` came instead.
  pop3::Failure AwaitContinuation(const std::string& tag, const UntaggedSink& sink, bool& answered,
                                  std::string* text = nullptr);
  // Tags are P1, P2 ... in the order commands are sent.
  std::string NewTag();
  // CAPABILITY and its answer; the answer alone when the question went out already.
  pop3::Failure AskCapabilities();
  pop3::Failure AwaitCapabilities(const std::string& tag);
  pop3::Failure UpgradeWithStartTls();
  pop3::Failure SendAll(const std::vector<CommandText>& commands, std::vector<std::string>& tags);
  pop3::Failure LogIn(const pop3::Account& account, const std::vector<CommandText>& first,
                      std::vector<std::string>& firstTags);
  // AUTHENTICATE OAUTHBEARER or XOAUTH2 with the account's token; a refusal is the token's.
  pop3::Failure AuthenticateBearer(const pop3::Account& account, Status& status);
  void TakeCapabilities(std::string_view words);
  pop3::Failure AuthenticatePlain(const pop3::Account& account, const std::vector<CommandText>& first,
                                  std::vector<std::string>& firstTags, Status& status);
  pop3::Failure Fail(pop3::Failure failure);

  std::unique_ptr<pop3::Stream> stream_;
  pop3::LineReader lines_;
  ResponseReader reader_;
  std::string bytes_;
  Capabilities capabilities_;
  sasl::BearerMechanisms bearer_;           // the AUTH= words of the capabilities
  std::map<std::string, Status> answered_;  // tagged answers that came before they were awaited
  unsigned nextTag_ = 1;
  bool secure_ = false;
  bool loggingIn_ = false;    // between the login's first byte and its answer
  bool bearerLogin_ = false;  // logged in with a token: a goodbye or NO saying it expired refuses it
  bool usable_ = true;
};

// What a refused login means: a wrong password, a busy server, a mailbox in use ... A BYE in answer
// to a login is such a refusal too.
pop3::Failure LoginFailure(const Status& status);

}  // namespace imap
