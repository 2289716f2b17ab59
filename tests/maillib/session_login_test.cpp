// What the engine sends on the way to a logged-in session, for each kind of server: TLS before any
// credential whenever the server offers it, the login method the connection allows, and no
// credential at all when securing the connection fails.
#include <gtest/gtest.h>

#include <chrono>
#include <set>

#include "memory_stream.h"
#include "session.h"

namespace {

using maillib_test::MemoryStream;
using pop3::Failure;

// A connector whose one connection plays `server` and reports `tls` for the TLS step.
class ScriptConnector : public pop3::Connector {
 public:
  // One script covers the whole connection, greeting to last answer. The client's commands do not
  // drive it, so the answers must stand in the order the engine will ask for them.
  ScriptConnector(std::string server, Failure tls) : server_(std::move(server)), tls_(tls) {}
  // Host, port and deadline are ignored. On failure `stream` is left untouched.
  Failure Connect(const std::string&, int, bool implicitTls, const pop3::Deadline&,
                  std::unique_ptr<pop3::Stream>& stream) override {
    // Recorded before the early return below, so a test can check the choice of TLS mode even when
    // the connection fails.
    implicitTls_ = implicitTls;
    // With implicit TLS the handshake is part of connecting, so its failure yields no stream and
    // no script byte is read. With STLS the same result has to wait for StartTls, which is why it
    // is also handed to the stream below.
    if (implicitTls && tls_ != Failure::kNone) return tls_;
    // Reads return at most five bytes, so answers arrive split and joined: "+OK hi\r\n" comes as
    // "+OK h" and then "i\r\n" with the first two bytes of whatever follows.
    auto memory = std::make_unique<MemoryStream>(server_, std::vector<std::size_t>{5});
    // Needed for the successful cases too: a MemoryStream reports kTlsUnavailable from StartTls
    // until told otherwise.
    memory->SetTlsResult(tls_);
    // The stream passes out of the connector's hands, so its writes are mirrored into a string the
    // connector owns. The connector must therefore outlive the stream; the tests declare it before
    // the session for that.
    memory->CopyWritesTo(&written_);
    stream = std::move(memory);
    return Failure::kNone;
  }
  const std::string& Written() const { return written_; }
  bool ImplicitTls() const { return implicitTls_; }

 private:
  std::string server_;
  Failure tls_;
  std::string written_;
  bool implicitTls_ = false;
};

// Offers SASL PLAIN in the clear as well, so a login before STLS would show up in the written
// bytes.
const char kCapaWithStls[] = "+OK\r\nUSER\r\nSTLS\r\nSASL PLAIN\r\n.\r\n";
// Has no STLS line, so it serves both for the second CAPA after an upgrade and for a connection
// that starts in TLS.
const char kCapaSecured[] = "+OK\r\nUSER\r\nSASL PLAIN\r\nPIPELINING\r\n.\r\n";
// Without SASL the login falls to APOP if the greeting carries a timestamp, otherwise to USER and
// PASS.
const char kCapaPlain[] = "+OK\r\nUSER\r\nTOP\r\n.\r\n";

// `tls` is what the handshake reports and `expected` what Open returns. They differ when the
// failure lies elsewhere: a refused STLS has kNone for `tls` but expects kStartTlsRefused.
struct LoginCase {
  const char* name;
  int port;
  std::string server;
  Failure tls;
  Failure expected;
  // Compared as a whole, so an extra command, a missing one or a changed order fails the case.
  std::string written;
};

TEST(SessionLogin, EachKindOfServer) {
  // No case waits for this: a script that runs out gives kConnectionLost at once.
  const pop3::Deadline deadline(std::chrono::minutes(1));
  const std::string plainAuth = "AUTH PLAIN " + std::string("AGFubgBzM2NyZXQ=") + "\r\n";
  // In the injection case the greeting and capabilities take 40 bytes and the STLS answer ends at
  // byte 48, but five-byte reads stop at 50. Two injected bytes are then already on the client's
  // side, and the engine must report kProtocolError itself; the stream's own answer to a misplaced
  // handshake would be kTlsFailed.
  const LoginCase cases[] = {
      {"stls then SASL PLAIN", 110,
       std::string("+OK hi\r\n") + kCapaWithStls + "+OK go\r\n<TLS>" + kCapaSecured + "+OK in\r\n", Failure::kNone,
       Failure::kNone, "CAPA\r\nSTLS\r\nCAPA\r\n" + plainAuth},
      {"stls without SASL: USER/PASS inside TLS", 110,
       std::string("+OK hi\r\n") + kCapaWithStls + "+OK go\r\n<TLS>" + kCapaPlain + "+OK\r\n+OK\r\n", Failure::kNone,
       Failure::kNone, "CAPA\r\nSTLS\r\nCAPA\r\nUSER ann\r\nPASS s3cret\r\n"},
      {"stls refused: nothing more is sent", 110, std::string("+OK hi\r\n") + kCapaWithStls + "-ERR no TLS today\r\n",
       Failure::kNone, Failure::kStartTlsRefused, "CAPA\r\nSTLS\r\n"},
      {"certificate rejected after STLS: no credential", 110,
       std::string("+OK hi <1.2@host>\r\n") + kCapaWithStls + "+OK go\r\n<TLS>", Failure::kCertificateExpired,
       Failure::kCertificateExpired, "CAPA\r\nSTLS\r\n"},
      {"plain text injected after the STLS answer", 110,
       std::string("+OK hi\r\n") + kCapaWithStls + "+OK go\r\n+OK injected\r\n<TLS>", Failure::kNone,
       Failure::kProtocolError, "CAPA\r\nSTLS\r\n"},
      {"no TLS offered, timestamp: APOP", 110,
       std::string("+OK hi <1896.697170952@dbc.mtview.ca.us>\r\n") + kCapaPlain + "+OK\r\n", Failure::kNone,
       Failure::kNone, "CAPA\r\nAPOP ann " + std::string("220883b910ec2846f3624ece13e8293f") + "\r\n"},
      {"no CAPA, no timestamp: USER/PASS", 110, "+OK hi\r\n-ERR what?\r\n+OK\r\n+OK\r\n", Failure::kNone,
       Failure::kNone, "CAPA\r\nUSER ann\r\nPASS s3cret\r\n"},
      {"implicit TLS on 995: SASL PLAIN, no STLS", 995, std::string("+OK hi\r\n") + kCapaSecured + "+OK in\r\n",
       Failure::kNone, Failure::kNone, "CAPA\r\n" + plainAuth},
      {"implicit TLS fails: not even a greeting is read", 995, "+OK hi\r\n", Failure::kCertificateWrongName,
       Failure::kCertificateWrongName, ""},
      {"server asks for the SASL response again", 995, std::string("+OK hi\r\n") + kCapaSecured + "+ \r\n+OK in\r\n",
       Failure::kNone, Failure::kNone, "CAPA\r\n" + plainAuth + "AGFubgBzM2NyZXQ=\r\n"},
      {"locked mailbox is not a bad password", 110,
       std::string("+OK hi\r\n") + kCapaPlain + "+OK\r\n-ERR [IN-USE] busy\r\n", Failure::kNone, Failure::kMailboxInUse,
       "CAPA\r\nUSER ann\r\nPASS s3cret\r\n"},
      {"refusing greeting", 110, "-ERR [SYS/TEMP] go away\r\n", Failure::kNone, Failure::kServerBusy, ""},
      {"greeting that is not POP3", 110, "* OK IMAP4rev1\r\n", Failure::kNone, Failure::kProtocolError, ""},
  };
  for (const LoginCase& c : cases) {
    ScriptConnector connector(c.server, c.tls);
    pop3::Account account{"mail.example.org", "ann", "s3cret", c.port};
    std::unique_ptr<pop3::Session> session;
    EXPECT_EQ(pop3::Session::Open(connector, account, deadline, session), c.expected) << c.name;
    EXPECT_EQ(connector.Written(), c.written) << c.name;
    // The port alone decides here, as the account has no TLS setting: 995 starts in TLS, 110 in
    // the clear.
    EXPECT_EQ(connector.ImplicitTls(), c.port == 995) << c.name;
  }
}

TEST(SessionLogin, SaslPlainSendsTheCredentialsInUtf8OtherLoginsAsTheyAre) {
  const pop3::Deadline deadline(std::chrono::minutes(1));
  // "Jörg" and "grüß" in the ANSI code page (Windows-1252 in this build).
  const pop3::Account account{"mail.example.org", "J\xF6rg", "gr\xFC\xDF", 995};
  struct Case {
    const char* name;
    std::string capabilities;
    std::string written;
  };
  // The letter ö is the single byte F6 in the account but C3 B6 in UTF-8, so the two methods must
  // send different bytes. In these literals a hex escape runs on through any further hex digits;
  // \xF6 ends properly only because "r" is not one.
  const Case cases[] = {
      {"SASL PLAIN", kCapaSecured, "CAPA\r\nAUTH PLAIN AErDtnJnAGdyw7zDnw==\r\n"},
      {"USER/PASS", kCapaPlain, "CAPA\r\nUSER J\xF6rg\r\nPASS gr\xFC\xDF\r\n"},
  };
  for (const Case& c : cases) {
    // USER and PASS use up both final answers, AUTH PLAIN just the first; the spare one stays
    // unread.
    ScriptConnector connector("+OK hi\r\n" + c.capabilities + "+OK\r\n+OK\r\n", Failure::kNone);
    std::unique_ptr<pop3::Session> session;
    EXPECT_EQ(pop3::Session::Open(connector, account, deadline, session), Failure::kNone) << c.name;
    EXPECT_EQ(connector.Written(), c.written) << c.name;
  }
}

class MemoryTlsHistory : public pop3::TlsHistory {
 public:
  // Matches the key exactly, so differences such as the case of the host name must be settled
  // before the key gets here.
  bool SecuredBefore(const std::string& key) override { return keys.count(key) > 0; }
  void RememberSecured(const std::string& key) override { keys.insert(key); }
  std::set<std::string> keys;
};

TEST(SessionLogin, AServerThatOnceSecuredTheSessionNeverGetsCredentialsWithoutTls) {
  const pop3::Deadline deadline(std::chrono::minutes(1));
  const std::string stripped = "+OK hi <1896.697170952@dbc.mtview.ca.us>\r\n" + std::string(kCapaPlain) + "+OK\r\n";
  // Shared by all the steps below, whose order matters: the first needs it empty, the second fills
  // it, and the rest depend on that entry.
  MemoryTlsHistory history;
  pop3::Account account{"Mail.Example.org", "ann", "s3cret", 110};
  {
    // Never secured: APOP as before.
    ScriptConnector connector(stripped, Failure::kNone);
    std::unique_ptr<pop3::Session> session;
    EXPECT_EQ(pop3::Session::Open(connector, account, deadline, session, &history), Failure::kNone);
    EXPECT_TRUE(history.keys.empty());
  }
  {
    ScriptConnector connector(
        std::string("+OK hi\r\n") + kCapaWithStls + "+OK go\r\n<TLS>" + kCapaSecured + "+OK in\r\n", Failure::kNone);
    std::unique_ptr<pop3::Session> session;
    EXPECT_EQ(pop3::Session::Open(connector, account, deadline, session, &history), Failure::kNone);
    // The account says "Mail.Example.org", so this also pins the lower-casing of the host in the
    // key, followed by port and user.
    EXPECT_EQ(history.keys, std::set<std::string>{"mail.example.org:110 ann"});
  }
  // Now STLS and the timestamp are gone (stripped on the way, perhaps): no credential, no digest.
  for (const std::string& server : {std::string("+OK hi <1896.697170952@dbc.mtview.ca.us>\r\n-ERR unknown\r\n"),
                                    std::string("+OK hi\r\n-ERR what?\r\n")}) {
    ScriptConnector connector(server, Failure::kNone);
    std::unique_ptr<pop3::Session> session;
    // Without the history a refused STLS gives kStartTlsRefused; the remembered key turns it into
    // this failure.
    EXPECT_EQ(pop3::Session::Open(connector, account, deadline, session, &history), Failure::kTlsNoLongerOffered);
    EXPECT_EQ(connector.Written(), "STLS\r\n");
  }
  // Another user on that server, or the same user elsewhere, is not affected.
  for (const pop3::Account& other :
       {pop3::Account{"mail.example.org", "bob", "pw", 110}, pop3::Account{"other.example.org", "ann", "pw", 110}}) {
    ScriptConnector connector(stripped, Failure::kNone);
    std::unique_ptr<pop3::Session> session;
    // Same script as the first step, so these accounts still log in without TLS although the
    // history holds an entry for ann.
    EXPECT_EQ(pop3::Session::Open(connector, other, deadline, session, &history), Failure::kNone);
  }
}

// A server that secured a session before must do so again, so it is asked at once (the capabilities
// it would tell in the clear change nothing); anything but a good upgrade ends the session with no
// credential sent.
TEST(SessionLogin, AServerThatOnceSecuredTheSessionIsAskedForTlsAtOnce) {
  const pop3::Deadline deadline(std::chrono::minutes(1));
  const pop3::Account account{"mail.example.org", "ann", "s3cret", 110};
  const std::string plainAuth = "AUTH PLAIN " + std::string("AGFubgBzM2NyZXQ=") + "\r\n";
  // Here the greeting and the STLS answer take 16 bytes and the reads stop at 20, so four injected
  // bytes arrive ahead of the handshake.
  const LoginCase cases[] = {
      {"upgraded: the capabilities inside TLS, then SASL PLAIN", 110,
       std::string("+OK hi\r\n+OK go\r\n<TLS>") + kCapaSecured + "+OK in\r\n", Failure::kNone, Failure::kNone,
       "STLS\r\nCAPA\r\n" + plainAuth},
      {"STLS refused", 110, "+OK hi\r\n-ERR no TLS today\r\n", Failure::kNone, Failure::kTlsNoLongerOffered,
       "STLS\r\n"},
      {"plain text injected after the STLS answer", 110, "+OK hi\r\n+OK go\r\n+OK injected\r\n<TLS>", Failure::kNone,
       Failure::kProtocolError, "STLS\r\n"},
      {"certificate rejected after STLS", 110, "+OK hi <1.2@host>\r\n+OK go\r\n<TLS>", Failure::kCertificateExpired,
       Failure::kCertificateExpired, "STLS\r\n"},
      {"implicit TLS: no STLS", 995, std::string("+OK hi\r\n") + kCapaSecured + "+OK in\r\n", Failure::kNone,
       Failure::kNone, "CAPA\r\n" + plainAuth},
  };
  for (const LoginCase& c : cases) {
    MemoryTlsHistory history;
    // Uses the case's port, since the key includes it; with another port the engine would find
    // nothing and begin with CAPA. The 995 case is thus remembered too, and still sends no STLS.
    history.RememberSecured(pop3::TlsHistoryKey(account.host, c.port, account.user));
    ScriptConnector connector(c.server, c.tls);
    pop3::Account remembered = account;
    remembered.port = c.port;
    std::unique_ptr<pop3::Session> session;
    EXPECT_EQ(pop3::Session::Open(connector, remembered, deadline, session, &history), c.expected) << c.name;
    EXPECT_EQ(connector.Written(), c.written) << c.name;
  }
}

TEST(SessionLogin, SettingsThatCannotBeSentAreRefusedBeforeConnecting) {
  const pop3::Deadline deadline(std::chrono::minutes(1));
  // A line break in the user or password would end the command early: "ann\r\nDELE 1" after USER
  // would put DELE 1 on a line of its own. The last two ports lie outside 1 to 65535.
  const pop3::Account bad[] = {
      {"", "ann", "pw", 110},
      {"host", "", "pw", 110},
      {"host", "ann\r\nDELE 1", "pw", 110},
      {"host", "ann", "pw\nDELE 1", 110},
      {"host", "ann", "pw", 0},
      {"host", "ann", "pw", 70000},
  };
  for (const pop3::Account& account : bad) {
    ScriptConnector connector("+OK\r\n", Failure::kNone);
    std::unique_ptr<pop3::Session> session;
    EXPECT_EQ(pop3::Session::Open(connector, account, deadline, session), Failure::kBadSettings);
    EXPECT_EQ(connector.Written(), "");
  }
}

}  // namespace
