// Feeds arbitrary server answers to token logins (POP3, and IMAP where the engine has them) and
// arbitrary failure challenges to their reader. Whatever the server says, the engine must not crash,
// hang or read out of bounds, and must never send a token before the connection is secured.
//
// Input: byte 0 picks the read sizes, the protocol, the port and the token's length; the rest is the
// server's side of one connection ("<TLS>" where the handshake goes).
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "base64.h"
#include "imap_session.h"
#include "memory_stream.h"
#include "sasl_bearer.h"
#include "session.h"

namespace {

// A connection that plays the input and keeps what the client wrote before and after the handshake.
class FuzzStream : public maillib_test::MemoryStream {
 public:
  FuzzStream(std::string server, std::vector<std::size_t> chunks, std::string& clear)
      : MemoryStream(std::move(server), std::move(chunks)), clear_(clear) {
    SetTlsResult(pop3::Failure::kNone);
  }
  pop3::Failure Write(std::string_view data) override {
    if (!handshakeDone_) clear_.append(data.data(), data.size());
    return MemoryStream::Write(data);
  }
  pop3::Failure StartTls(std::string_view question) override {
    pop3::Failure failure = MemoryStream::StartTls(question);
    if (failure == pop3::Failure::kNone) handshakeDone_ = true;
    return failure;
  }

 private:
  std::string& clear_;
  bool handshakeDone_ = false;
};

class FuzzConnector : public pop3::Connector {
 public:
  FuzzConnector(std::string server, std::vector<std::size_t> chunks)
      : server_(std::move(server)), chunks_(std::move(chunks)) {}
  pop3::Failure Connect(const std::string&, int, bool implicitTls, const pop3::Deadline&,
                        std::unique_ptr<pop3::Stream>& stream) override {
    implicitTls_ = implicitTls;
    stream.reset(new FuzzStream(server_, chunks_, clear_));
    return pop3::Failure::kNone;
  }
  // What went out before TLS (nothing counts as clear text on an implicit TLS connection).
  std::string Clear() const { return implicitTls_ ? std::string() : clear_; }

 private:
  std::string server_;
  std::vector<std::size_t> chunks_;
  std::string clear_;
  bool implicitTls_ = false;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const std::vector<std::size_t> chunkPatterns[] = {{}, {1}, {3, 1, 7}, {64}};
  const std::vector<std::size_t>& chunks = chunkPatterns[data[0] % 4];
  std::string_view server(reinterpret_cast<const char*>(data) + 1, size - 1);

  const bool imapSession = (data[0] & 16) != 0;
  const bool implicitTls = (data[0] & 4) != 0;
  const std::string token = (data[0] & 8) ? std::string(300, 'L') : std::string("fuzz-token");
  pop3::Account account{"fuzz.example", "us,er=name", token, 0};
  account.port = imapSession ? (implicitTls ? 993 : 143) : (implicitTls ? 995 : 110);
  account.method = pop3::LoginMethod::kBearerToken;
  FuzzConnector connector{std::string(server), chunks};
  const pop3::Deadline deadline(std::chrono::seconds(30));
  if (imapSession) {
    std::unique_ptr<imap::Session> session;
    imap::Session::Open(connector, account, deadline, nullptr, session, {imap::CommandText("EXAMINE INBOX")});
  } else {
    std::unique_ptr<pop3::Session> session;
    pop3::Session::Open(connector, account, deadline, session);
  }
  const std::string clear = connector.Clear();
  if (clear.find(token) != std::string::npos ||
      clear.find(pop3::BearerResponse(sasl::BearerMechanism::kOauthBearer, account)) != std::string::npos ||
      clear.find(pop3::BearerResponse(sasl::BearerMechanism::kXoauth2, account)) != std::string::npos ||
      clear.find("AUTH") != std::string::npos || clear.find("LOGIN") != std::string::npos) {
    __builtin_trap();  // a token, or an attempt to send one, in the clear
  }

  sasl::ReadFailureChallenge(server);
  sasl::ReadFailureChallenge(base64::Encode(server));
  sasl::BearerMechanisms mechanisms;
  sasl::AddMechanismList(server, mechanisms);
  sasl::AddImapCapabilities(server, mechanisms);
  return 0;
}
