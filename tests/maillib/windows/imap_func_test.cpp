// The real postwren.func with IMAP accounts, loaded as the docklet loads it, against Dovecot's IMAP
// (STARTTLS behind an imap:// host, implicit TLS on port 993) and the fault server's IMAP scenarios:
// TLS through Schannel with the library's own certificate check, the reason lines, GetMail leaving
// the message unseen, DeleteMail moving it to the trash.
#include <winsock2.h>
#include <windows.h>

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "mail_library.h"
#include "server_logs.h"
#include "test_servers.h"

namespace {

using maillib_test::Account;
using maillib_test::MailLibrary;

using test_servers::kPlainLines;

// Fixture for tests that drive the loaded library against live IMAP servers. GoogleTest builds
// servers_ and library_ anew for each test, but mailboxes and logs outlive a test, so a test
// empties its mailbox or notes a log offset before it relies on either. StartTls and ImplicitTls
// lead to the same user by two routes, which lets one test act through one and check through the
// other.
class ImapFunc : public ::testing::Test {
 protected:
  // A fatal failure in SetUp makes GoogleTest skip the test body, so no test calls through an
  // export pointer that is still null.
  void SetUp() override { ASSERT_TRUE(library_.Loaded()) << MAIL_LIBRARY_PATH; }

  // STARTTLS on a high port: the scheme says IMAP.
  Account StartTls(const std::string& user) const {
    return {"imap://" + servers_.Get("dovecot_host"), user, servers_.Get("scratch_password"),
            servers_.Port("dovecot_imap_port")};
  }
  // Port 993 says IMAP over TLS without any scheme.
  Account ImplicitTls(const std::string& user) const {
    return {servers_.Get("dovecot_tls_host"), user, servers_.Get("scratch_password"),
            servers_.Port("dovecot_imaps_port")};
  }
  // With scheme false the host goes out bare, and only the port is left to tell the library which
  // protocol to speak.
  Account Fault(const std::string& scenario, bool scheme = true) const {
    return {(scheme ? "imap://" : "") + servers_.FaultHost(scenario), servers_.Get("fault_user"),
            servers_.Get("fault_password"), servers_.FaultPort(scenario)};
  }
  // A size taken before an action serves as the offset of what the action logs; this holds as long
  // as the log only grows.
  std::size_t LogSize() const { return test_servers::Servers::ReadFile(servers_.Path("dovecot_log")).size(); }

  test_servers::Servers servers_;
  MailLibrary library_;
};

// Takes imap6.
TEST_F(ImapFunc, DovecotOverStartTlsAndImplicitTls) {
  // This Dovecot makes every user's Trash itself.
  servers_.ClearMailbox("imap6");
  // Delivery order fixes the message numbers used below: 1 is "first", 2 is "second".
  for (const char* subject : {"first", "second", "third"}) {
    servers_.Deliver("imap6", test_servers::SimpleMessage("Tester <t@example.org>", subject,
                                                          std::string("Body of ") + subject + "\r\n"));
  }
  // Taken before the first login, so logins of earlier tests stay out of the count below.
  std::size_t logStart = LogSize();
  for (const Account& account : {StartTls("imap6"), ImplicitTls("imap6")}) {
    SCOPED_TRACE(account.host + ":" + std::to_string(account.port));
    MailLibrary::Check checked = library_.CheckMail(account);
    ASSERT_EQ(checked.count, 3);
    EXPECT_EQ(checked.lines, (std::vector<std::string>{"Tester - first", "Tester - second", "Tester - third"}));
    std::string text;
    ASSERT_EQ(library_.GetMail(account, 2, text), 1);
    EXPECT_NE(text.find("Body of second"), std::string::npos) << text;
  }
  // Read in the previewer, still unseen.
  EXPECT_EQ(library_.CheckMail(StartTls("imap6")).count, 3);
  // Deleted over STARTTLS and checked over implicit TLS, so the second session has to see the
  // change on the server. Exactly one file in .Trash also requires that the folder was empty
  // before.
  ASSERT_EQ(library_.DeleteMail(StartTls("imap6"), 1), 1);
  EXPECT_EQ(servers_.MessageFiles("imap6", ".Trash").size(), 1u);
  MailLibrary::Check after = library_.CheckMail(ImplicitTls("imap6"));
  EXPECT_EQ(after.count, 2);
  EXPECT_EQ(after.lines, (std::vector<std::string>{"Tester - second", "Tester - third"}));

  // Every login inside TLS, by SASL PLAIN.
  std::string log = test_servers::Servers::ReadFile(servers_.Path("dovecot_log")).substr(logStart);
  int logins = 0;
  // Searching again from at + 1 steps past the match just found; without it the loop would find
  // the same login forever.
  for (std::size_t at = log.find("imap-login: Info: Login: "); at != std::string::npos;
       at = log.find("imap-login: Info: Login: ", at + 1)) {
    // On a last line without a newline, find gives npos; the length is then huge and substr cuts
    // it to the end of the log.
    std::string line = log.substr(at, log.find('\n', at) - at);
    EXPECT_NE(line.find("method=PLAIN"), std::string::npos) << line;
    EXPECT_NE(line.find(", TLS"), std::string::npos) << "a login outside TLS: " << line;
    ++logins;
  }
  // Seven library calls have run by now: two in each of the two loop turns, then check, delete,
  // check. The lower bound keeps the loop above from passing merely because it found no login
  // line.
  EXPECT_GE(logins, 6);
}

TEST_F(ImapFunc, TlsFaultsAndRefusalsReadAsMinusOneWithTheirReason) {
  struct Case {
    Account account;
    const char* reason;
  };
  Account unknown = Fault("imap-plain");
  unknown.host = "imapx://" + servers_.FaultHost("imap-plain");
  const Case cases[] = {
      {Fault("imap-tls-good", false), "count 3"},
      // Logged in by the greeting, inside TLS: nothing to refuse.
      {Fault("imap-tls-preauth", false), "count 3"},
      {Fault("imap-starttls-good"), "count 3"},
      {Fault("imap-tls-untrusted", false), "certificate not trusted"},
      {Fault("imap-starttls-untrusted"), "certificate not trusted"},
      {Fault("imap-tls-expired", false), "certificate expired"},
      {Fault("imap-tls-wrongname", false), "certificate name mismatch"},
      {Fault("imap-starttls-refused"), "server refused secure connection"},
      {Fault("imap-logindisabled"), "server allows no login without a secure connection"},
      {Fault("imap-login-unavailable"), "server busy"},
      {unknown, "unknown protocol in server name"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(library_.Failure(c.account), c.reason) << c.account.host << ":" << c.account.port;
  }
  for (const char* scenario : {"imap-tls-untrusted", "imap-starttls-untrusted", "imap-tls-expired",
                               "imap-tls-wrongname", "imap-starttls-refused", "imap-logindisabled"}) {
    std::string log = servers_.FaultLog(scenario);
    EXPECT_EQ(log.find("LOGIN"), std::string::npos) << scenario << ": credentials sent\n" << log;
    EXPECT_EQ(log.find("AUTHENTICATE"), std::string::npos) << scenario << ": credentials sent\n" << log;
  }
  // Through a channel whose certificate failed goes at most the capability question.
  for (const maillib_test::FaultSession& session :
       maillib_test::ParseFaultLog(servers_.FaultLog("imap-starttls-untrusted"))) {
    for (const std::string& command : session.CommandsAfter("STARTTLS")) EXPECT_EQ(command, "CAPABILITY");
  }
  // The TLS handshake came before the credentials.
  std::string log = servers_.FaultLog("imap-starttls-good");
  ASSERT_NE(log.find(" tls"), std::string::npos) << log;
  EXPECT_LT(log.find(" tls"), log.find("C LOGIN")) << log;
}

// Takes imap8.
TEST_F(ImapFunc, IdentitiesAreUidValidityAndUidAndNameOnlyTheirMessage) {
  // Starting from an empty mailbox makes ids[0] belong to "first" and ids[1] to "second".
  servers_.ClearMailbox("imap8");
  for (const char* subject : {"first", "second"}) {
    servers_.Deliver("imap8", test_servers::SimpleMessage("Tester <t@example.org>", subject,
                                                          std::string("Body of ") + subject + "\r\n"));
  }
  MailLibrary::CheckIds checked = library_.CheckMailIds(StartTls("imap8"));
  ASSERT_EQ(checked.count, 2);
  // The identities are indexed below, so a wrong number of them has to end the test here.
  ASSERT_EQ(checked.ids.size(), 2u);
  for (const std::string& id : checked.ids) {
    EXPECT_NE(id.find('.'), std::string::npos) << id;
    EXPECT_LE(id.size(), static_cast<std::size_t>(mail_library_api::kMaxIdLength));
  }
  std::string text;
  // The identity was handed out over STARTTLS and is used over implicit TLS: it must not depend on
  // the route to the server.
  ASSERT_EQ(library_.GetMailById(ImplicitTls("imap8"), checked.ids[1], text), 1);
  EXPECT_NE(text.find("Body of second"), std::string::npos) << text;
  std::string reason;
  ASSERT_EQ(library_.DeleteMailById(StartTls("imap8"), checked.ids[0], reason), 1) << reason;
  // Gone now: 0, and nothing else is touched.
  EXPECT_EQ(library_.DeleteMailById(StartTls("imap8"), checked.ids[0], reason), 0);
  EXPECT_EQ(reason, "message no longer on server");
  EXPECT_EQ(library_.GetMailById(StartTls("imap8"), checked.ids[0], text), 0);
  EXPECT_EQ(library_.GetMailById(StartTls("imap8"), "not an identity", text), -1);
  EXPECT_EQ(library_.DeleteMailById(StartTls("imap8"), "", reason), -1);
  // The calls that gave 0 or -1 must have left the other message in place.
  EXPECT_EQ(library_.CheckMail(StartTls("imap8")).lines, std::vector<std::string>{"Tester - second"});
}

}  // namespace
