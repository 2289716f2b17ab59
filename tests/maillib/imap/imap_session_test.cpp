// What the IMAP session sends on the way to a logged-in session, and what it makes of the answers,
// against scripted server bytes: where the bytes matter and the network does not.
#include <gtest/gtest.h>

#include <chrono>
#include <set>

#include "imap_session.h"
#include "memory_stream.h"

namespace {

using maillib_test::MemoryStream;
using pop3::Failure;

// A connector whose one connection plays `server` (implicit TLS taken as done) and keeps what the
// client wrote.
class ScriptConnector : public pop3::Connector {
 public:
  explicit ScriptConnector(std::string server) : server_(std::move(server)) {}
  // Host, port, flag and deadline are ignored and the answer is kNone for each call, so a failure
  // that Open returns comes from how the session took the script.
  Failure Connect(const std::string&, int, bool, const pop3::Deadline&,
                  std::unique_ptr<pop3::Stream>& stream) override {
    auto memory = std::make_unique<MemoryStream>(server_, std::vector<std::size_t>{7});
    // The stream is given a pointer into this connector, and it has to be set before the move
    // below gives the stream away. The tests declare the session after the connector, so the
    // session is destroyed first.
    memory->CopyWritesTo(&written_);
    stream = std::move(memory);
    return Failure::kNone;
  }
  const std::string& Written() const { return written_; }

 private:
  std::string server_;
  std::string written_;
};

class MemoryTlsHistory : public pop3::TlsHistory {
 public:
  bool SecuredBefore(const std::string& key) override { return keys.count(key) > 0; }
  // Remembering a key twice changes nothing, so a test can put a key in before Open, which may
  // then store the same one.
  void RememberSecured(const std::string& key) override { keys.insert(key); }
  std::set<std::string> keys;
};

struct PreauthCase {
  const char* name;
  int port;
  const char* greeting;
  bool securedBefore;
  Failure expected;
  const char* written;
};

// Runs Open on a fresh history and connector per row, so neither a remembered key nor written
// bytes carry over from one row to the next.
TEST(ImapSessionOpen, APreauthInTheClearFromAServerOnceSecuredIsRefusedWithNothingSent) {
  const pop3::Deadline deadline(std::chrono::minutes(1));
  const char kWithCapabilities[] = "* PREAUTH [CAPABILITY IMAP4rev1 UIDPLUS] logged in\r\n";
  // This greeting names no capabilities, so the session has to ask and the script holds the answer
  // to P1. In the row secured before, that answer stays unused: the refusal has to come before the
  // question.
  const char kBare[] = "* PREAUTH logged in\r\n* CAPABILITY IMAP4rev1\r\nP1 OK done\r\n";
  const PreauthCase cases[] = {
      {"clear, never secured", 143, kWithCapabilities, false, Failure::kNone, ""},
      {"clear, never secured, capabilities asked for", 143, kBare, false, Failure::kNone, "P1 CAPABILITY\r\n"},
      {"clear, secured before", 143, kWithCapabilities, true, Failure::kTlsNoLongerOffered, ""},
      {"clear, secured before, not even the capabilities asked for", 143, kBare, true, Failure::kTlsNoLongerOffered,
       ""},
      {"inside TLS, secured before", 993, kWithCapabilities, true, Failure::kNone, ""},
      {"inside TLS, never secured: remembered now", 993, kWithCapabilities, false, Failure::kNone, ""},
  };
  for (const PreauthCase& c : cases) {
    SCOPED_TRACE(c.name);
    const pop3::Account account{"Mail.Example.org", "ann", "s3cret", c.port};
    // The key comes from the library's own function, fed with the account as given, so that the
    // entry stored here is the one Open looks up.
    const std::string key = pop3::TlsHistoryKey(account.host, account.port, account.user);
    MemoryTlsHistory history;
    if (c.securedBefore) history.RememberSecured(key);
    ScriptConnector connector(c.greeting);
    std::unique_ptr<imap::Session> session;
    EXPECT_EQ(imap::Session::Open(connector, account, deadline, &history, session), c.expected);
    // The whole output is compared, so a stray LOGIN or a password on the wire would fail the row
    // too.
    EXPECT_EQ(connector.Written(), c.written);
    EXPECT_EQ(session != nullptr, c.expected == Failure::kNone);
    // A clear session must not count as secured: port 143 without an entry gives false || false,
    // so the key stays absent. Port 993 without one gives false || true, so Open must have stored
    // it. A refusal leaves the old entry in place.
    EXPECT_EQ(history.SecuredBefore(key), c.securedBefore || c.port == 993);
  }
}

TEST(ImapSessionOpen, LoginAndAuthenticatePlainBothSendTheCredentialsInUtf8) {
  const pop3::Deadline deadline(std::chrono::minutes(1));
  // "Jörg" and "grüß" in the ANSI code page (Windows-1252 in this build).
  const pop3::Account account{"mail.example.org", "J\xF6rg", "gr\xFC\xDF", 143};
  // The capabilities are asked for again after the login, as P2, although the greeting already
  // listed some.
  const std::string loggedIn = "P1 OK in\r\n* CAPABILITY IMAP4rev1\r\nP2 OK done\r\n";
  struct Case {
    const char* name;
    std::string server;
    std::string written;
  };
  // The literal sizes count UTF-8 bytes, not characters: J, C3, B6, r, g make {5} and g, r, C3,
  // BC, C3, 9F make {6}, while both are 4 bytes in the code page. With SASL-IR the credentials go
  // on the command line itself, so that script has no "+" line.
  const Case cases[] = {
      {"LOGIN: literals, each after the go-ahead", "* OK [CAPABILITY IMAP4rev1] hi\r\n+ go\r\n+ go\r\n" + loggedIn,
       "P1 LOGIN {5}\r\nJ\xC3\xB6rg {6}\r\ngr\xC3\xBC\xC3\x9F\r\nP2 CAPABILITY\r\n"},
      {"AUTHENTICATE PLAIN", "* OK [CAPABILITY IMAP4rev1 AUTH=PLAIN SASL-IR] hi\r\n" + loggedIn,
       "P1 AUTHENTICATE PLAIN AErDtnJnAGdyw7zDnw==\r\nP2 CAPABILITY\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptConnector connector(c.server);
    std::unique_ptr<imap::Session> session;
    EXPECT_EQ(imap::Session::Open(connector, account, deadline, nullptr, session), Failure::kNone);
    EXPECT_EQ(connector.Written(), c.written);
  }
}

struct ServerCase {
  const char* name;
  std::string server;
  Failure expected;
};

TEST(ImapSessionOpen, AGoodbyeInAnswerToTheLoginIsItsRefusal) {
  const pop3::Deadline deadline(std::chrono::minutes(1));
  const std::string login = "* OK [CAPABILITY IMAP4rev1] hi\r\n";
  const std::string plain = "* OK [CAPABILITY IMAP4rev1 AUTH=PLAIN SASL-IR] hi\r\n";
  // Until P1 is answered, a BYE settles the login: its code picks the failure, and without a code
  // it is a rejection. Once P1 OK has come, the same BYE only means a lost connection. The LOGIN
  // rows that fail script no "+", so the BYE arrives where the go-ahead for the first literal was
  // due.
  const ServerCase cases[] = {
      {"no code, then closed", login + "* BYE Too many invalid logins\r\n", Failure::kLoginRejected},
      {"before the tagged NO", login + "* BYE [AUTHENTICATIONFAILED] bye\r\nP1 NO [AUTHENTICATIONFAILED] no\r\n",
       Failure::kLoginRejected},
      {"backend down", login + "* BYE [UNAVAILABLE] Backend down\r\n", Failure::kServerBusy},
      {"mailbox in use", login + "* BYE [INUSE] Mailbox locked\r\n", Failure::kMailboxInUse},
      {"to AUTHENTICATE PLAIN", plain + "* BYE Authentication failed\r\n", Failure::kLoginRejected},
      {"to AUTHENTICATE PLAIN before the go-ahead", "* OK [CAPABILITY IMAP4rev1 AUTH=PLAIN] hi\r\n* BYE No\r\n",
       Failure::kLoginRejected},
      {"after the login's OK: the connection is lost", login + "P1 OK in\r\n* BYE Shutting down\r\n",
       Failure::kConnectionLost},
  };
  for (const ServerCase& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptConnector connector(c.server);
    std::unique_ptr<imap::Session> session;
    EXPECT_EQ(imap::Session::Open(connector, {"mail.example.org", "ann", "s3cret", 143}, deadline, nullptr, session),
              c.expected);
  }
}

}  // namespace
