// The real postwren.func with token logins, loaded as the docklet loads it: against the Dovecot whose
// oauth2 passdb asks our authorization server about every token (OAUTHBEARER, which the library
// prefers, and a second one that offers XOAUTH2 alone), over POP3 and IMAP, STARTTLS/STLS and implicit
// TLS; and against the fault server's token scenarios, which show what went over the wire.
#include <winsock2.h>
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "login_library.h"
#include "server_logs.h"
#include "test_servers.h"

namespace {

using maillib_test::Login;
using maillib_test::LoginLibrary;

const test_servers::Servers& Signin() {
  static const test_servers::Servers kEnv(SIGNIN_SERVERS_ENV);
  return kEnv;
}
const test_servers::Servers& Sasl() {
  static const test_servers::Servers kEnv(SASL_SERVERS_ENV);
  return kEnv;
}

// The tokens the fault server's token scenarios let in (bearer_sasl.py).
const std::string kFaultToken = "fault-token-4f1c9";
const std::string kLongFaultToken = "fault-long-" + std::string(400, 'x');

enum class Server { kOauthBearer, kXoauth2 };
enum class Way { kPop3Stls, kPop3s, kImapStartTls, kImaps };

const char* WayName(Way way) {
  switch (way) {
    case Way::kPop3Stls:
      return "POP3 with STLS";
    case Way::kPop3s:
      return "POP3 over TLS";
    case Way::kImapStartTls:
      return "IMAP with STARTTLS";
    case Way::kImaps:
      return "IMAP over TLS";
  }
  return "";
}

// A token login of `user` to one of the two Dovecots; the scheme names the protocol and the TLS.
Login DovecotLogin(Server server, Way way, const std::string& user, const std::string& token) {
  const test_servers::Servers& env = server == Server::kOauthBearer ? Signin() : Sasl();
  const std::string prefix = server == Server::kOauthBearer ? "oauth_" : "xoauth2_";
  const char* scheme = "";
  const char* port = "";
  switch (way) {
    case Way::kPop3Stls:
      scheme = "pop3://", port = "pop3_port";
      break;
    case Way::kPop3s:
      scheme = "pop3s://", port = "pop3s_port";
      break;
    case Way::kImapStartTls:
      scheme = "imap://", port = "imap_port";
      break;
    case Way::kImaps:
      scheme = "imaps://", port = "imaps_port";
      break;
  }
  return Login{scheme + Signin().Get("oauth_host"), user, token, env.Port(prefix + port)};
}

std::string Token(const std::string& name) { return Sasl().Get("token_" + name); }

std::string LogOf(Server server) {
  return test_servers::Servers::ReadFile(server == Server::kOauthBearer ? Signin().Path("oauth_log")
                                                                        : Sasl().Path("xoauth2_log"));
}

// The lines of a Dovecot log after `from` that hold `marker` and name `user`.
std::vector<std::string> LogLines(const std::string& log, std::size_t from, const std::string& marker,
                                  const std::string& user) {
  std::vector<std::string> lines;
  for (std::size_t at = log.find(marker, from); at != std::string::npos; at = log.find(marker, at + 1)) {
    std::size_t start = log.rfind('\n', at);
    start = start == std::string::npos ? 0 : start + 1;
    std::string line = log.substr(start, log.find('\n', at) - start);
    if (line.find("user=<" + user + ">") != std::string::npos) lines.push_back(line);
  }
  return lines;
}

// A command as the tables below show it: a SASL response, alone or after AUTH, as "<response>".
std::string Shape(const std::string& command) {
  const std::size_t space = command.rfind(' ');
  if (command.rfind("AUTH ", 0) == 0 && space > 5) return command.substr(0, space) + " <response>";
  if (command.size() > 20 && command.find(' ') == std::string::npos) return "<response>";
  return command;
}

// The same, once there are `count` of them (Dovecot writes a session's end after the client is gone,
// which may be after the library call returned); what there is after ten seconds otherwise.
std::vector<std::string> WaitForLogLines(Server server, std::size_t from, const std::string& marker,
                                         const std::string& user, std::size_t count) {
  std::vector<std::string> lines;
  for (int i = 0; i < 200; ++i) {
    lines = LogLines(LogOf(server), from, marker, user);
    if (lines.size() >= count) break;
    Sleep(50);
  }
  return lines;
}

class TokenLoginFunc : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(library_.Loaded()) << MAIL_LIBRARY_PATH; }

  Login Fault(const std::string& scenario, const std::string& token = kFaultToken) const {
    return Login{"pop3://" + servers_.FaultHost(scenario), servers_.Get("fault_user"), token,
                 servers_.FaultPort(scenario)};
  }
  // The sessions that began after `from` (the end of an earlier one may be logged after it).
  std::vector<maillib_test::FaultSession> FaultSessions(const std::string& scenario, std::size_t from) const {
    std::vector<maillib_test::FaultSession> begun;
    for (maillib_test::FaultSession& session : maillib_test::ParseFaultLog(servers_.FaultLog(scenario).substr(from))) {
      if (session.Saw("connected")) begun.push_back(std::move(session));
    }
    return begun;
  }
  std::size_t FaultLogSize(const std::string& scenario) const { return servers_.FaultLog(scenario).size(); }
  Login ImapFault(const std::string& scenario, const std::string& token = kFaultToken) const {
    return Login{"imap://" + servers_.FaultHost(scenario), servers_.Get("fault_user"), token,
                 servers_.FaultPort(scenario)};
  }
  void ExpectFetchAndDeleteByIdentity(const Login& login, const std::string& user) const;

  test_servers::Servers servers_;
  LoginLibrary library_;
};

struct DovecotCase {
  Server server;
  Way way;
  std::string user;
  std::string token;  // the name in sasl.env
  const char* method;
};

// Takes oauth5 .. oauth8 (OAUTHBEARER), xoauth1 .. xoauth4 (XOAUTH2); nothing is changed there.
TEST_F(TokenLoginFunc, DovecotLetsTheTokenInWithTheMechanismItOffersInsideTls) {
  const DovecotCase cases[] = {
      {Server::kOauthBearer, Way::kPop3Stls, "oauth5@example.org", "oauth5", "OAUTHBEARER"},
      {Server::kOauthBearer, Way::kPop3s, "oauth6@example.org", "oauth6", "OAUTHBEARER"},
      {Server::kXoauth2, Way::kPop3Stls, "xoauth1@example.org", "xoauth1", "XOAUTH2"},
      {Server::kXoauth2, Way::kPop3s, "xoauth2@example.org", "xoauth2", "XOAUTH2"},
      {Server::kOauthBearer, Way::kImapStartTls, "oauth7@example.org", "oauth7", "OAUTHBEARER"},
      {Server::kOauthBearer, Way::kImaps, "oauth8@example.org", "oauth8", "OAUTHBEARER"},
      {Server::kXoauth2, Way::kImapStartTls, "xoauth3@example.org", "xoauth3", "XOAUTH2"},
      {Server::kXoauth2, Way::kImaps, "xoauth4@example.org", "xoauth4", "XOAUTH2"},
  };
  for (const DovecotCase& c : cases) {
    SCOPED_TRACE(std::string(WayName(c.way)) + " as " + c.user);
    const std::size_t logStart = LogOf(c.server).size();
    LoginLibrary::Check check = library_.CheckMailAs(DovecotLogin(c.server, c.way, c.user, Token(c.token)));
    ASSERT_EQ(check.result, 3) << (check.lines.empty() ? "" : check.lines[0]);
    EXPECT_EQ(check.lines, test_servers::kPlainLines);
    ASSERT_EQ(check.ids.size(), 3u);
    EXPECT_FALSE(check.ids[0].empty());
    std::vector<std::string> logins = LogLines(LogOf(c.server), logStart, "-login: Info: Login: ", c.user);
    ASSERT_EQ(logins.size(), 1u);
    EXPECT_NE(logins[0].find(std::string("method=") + c.method + ","), std::string::npos) << logins[0];
    EXPECT_NE(logins[0].find(", TLS"), std::string::npos) << logins[0];
  }
}

// Takes oauth10 over POP3 and oauth12 over IMAP: a message of its own is delivered, fetched and deleted
// there (so the test can run again against the same servers).
TEST_F(TokenLoginFunc, MessagesAreFetchedAndDeletedByIdentityWithAToken) {
  const struct {
    Login login;
    std::string user;
  } cases[] = {
      {DovecotLogin(Server::kOauthBearer, Way::kPop3Stls, "oauth10@example.org", Token("oauth10")),
       "oauth10@example.org"},
      {DovecotLogin(Server::kOauthBearer, Way::kImaps, "oauth12@example.org", Token("oauth12")), "oauth12@example.org"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.login.host);
    ExpectFetchAndDeleteByIdentity(c.login, c.user);
  }
}

void TokenLoginFunc::ExpectFetchAndDeleteByIdentity(const Login& login, const std::string& user) const {
  const std::string subject = "Token test " + std::to_string(GetTickCount()) + "." + std::to_string(rand());
  const std::string maildir = Signin().Path("oauth_mail_root") + "/" + user + "/Maildir";
  const std::string name = subject + ".eml";
  {
    std::ofstream out(maildir + "/tmp/" + name, std::ios::binary);
    out << test_servers::SimpleMessage("Tester <t@example.org>", subject, "Body of " + subject + "\r\n");
  }
  ASSERT_TRUE(MoveFileA((maildir + "/tmp/" + name).c_str(), (maildir + "/new/" + name).c_str()));
  LoginLibrary::Check check = library_.CheckMailAs(login);
  ASSERT_GE(check.result, 1) << (check.lines.empty() ? "" : check.lines[0]);
  const auto line = std::find(check.lines.begin(), check.lines.end(), "Tester - " + subject);
  ASSERT_NE(line, check.lines.end());
  const std::string id = check.ids[static_cast<std::size_t>(line - check.lines.begin())];
  std::string text;
  ASSERT_EQ(library_.GetMailAs(login, id, text), 1) << text;
  EXPECT_NE(text.find("Body of " + subject), std::string::npos) << text;
  EXPECT_EQ(library_.GetMailAs(login, id + "9", text), 0);
  std::string reason;
  ASSERT_EQ(library_.DeleteMailAs(login, id, reason), 1) << reason;
  EXPECT_EQ(library_.DeleteMailAs(login, id, reason), 0);
  EXPECT_EQ(reason, "message no longer on server");
  LoginLibrary::Check after = library_.CheckMailAs(login);
  EXPECT_EQ(after.result, check.result - 1);
  EXPECT_EQ(std::find(after.lines.begin(), after.lines.end(), "Tester - " + subject), after.lines.end());
}

// Takes oauth9 (its token expired when issued), oauth11 (given oauth12's token), xoauth3 and xoauth4
// (given a token nobody issued); nothing is changed there.
TEST_F(TokenLoginFunc, ARefusedTokenIsToldApartAfterTheDummyResponse) {
  struct Case {
    Server server;
    Way way;
    std::string user;
    std::string token;
    const char* method;
  };
  const Case cases[] = {
      {Server::kOauthBearer, Way::kPop3Stls, "oauth9@example.org", Token("expired"), "OAUTHBEARER"},
      {Server::kOauthBearer, Way::kPop3s, "oauth11@example.org", Token("oauth12"), "OAUTHBEARER"},
      {Server::kXoauth2, Way::kPop3Stls, "xoauth3@example.org", "at-issued-by-nobody", "XOAUTH2"},
      {Server::kOauthBearer, Way::kImaps, "oauth9@example.org", Token("expired"), "OAUTHBEARER"},
      {Server::kOauthBearer, Way::kImapStartTls, "oauth11@example.org", Token("oauth12"), "OAUTHBEARER"},
      {Server::kXoauth2, Way::kImaps, "xoauth4@example.org", "at-issued-by-nobody", "XOAUTH2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(WayName(c.way)) + " as " + c.user);
    const std::size_t logStart = LogOf(c.server).size();
    const Login login = DovecotLogin(c.server, c.way, c.user, c.token);
    LoginLibrary::Check check = library_.CheckMailAs(login);
    EXPECT_EQ(check.result, mail_library_api::kLoginRefused);
    EXPECT_EQ(check.lines, std::vector<std::string>{"sign-in refused"});
    EXPECT_TRUE(check.ids.empty());
    std::string text;
    // An identity of the kind a check hands out (for IMAP "<UIDVALIDITY>.<UID>"): the calls connect.
    EXPECT_EQ(library_.GetMailAs(login, "1.1", text), mail_library_api::kLoginRefused);
    EXPECT_EQ(text, "sign-in refused");
    EXPECT_EQ(library_.DeleteMailAs(login, "1.1", text), mail_library_api::kLoginRefused);
    EXPECT_EQ(text, "sign-in refused");
    // Dovecot says no only after the client's dummy response: each of the three sessions ended in a
    // failed authentication, not in a client that gave up waiting.
    std::vector<std::string> failed = WaitForLogLines(c.server, logStart, "(auth failed, 1 attempts", c.user, 3);
    EXPECT_EQ(failed.size(), 3u) << LogOf(c.server).substr(logStart);
    for (const std::string& line : failed) {
      EXPECT_NE(line.find(std::string("method=") + c.method + ","), std::string::npos) << line;
      EXPECT_NE(line.find(", TLS"), std::string::npos) << line;
    }
  }
}

// Takes the users with "," and "=" in their names (nothing is changed there).
TEST_F(TokenLoginFunc, UserNamesWithCommaAndEqualsSign) {
  const struct {
    Server server;
    std::string user;
    std::string token;
    const char* method;
  } cases[] = {
      {Server::kOauthBearer, Signin().Get("oauth_tricky_user"), Token("tricky"), "OAUTHBEARER"},
      {Server::kXoauth2, Sasl().Get("xoauth2_tricky_user"), Token("xoauth2_tricky"), "XOAUTH2"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.user);
    const std::size_t logStart = LogOf(c.server).size();
    for (Way way : {Way::kPop3s, Way::kImaps}) {
      LoginLibrary::Check check = library_.CheckMailAs(DovecotLogin(c.server, way, c.user, c.token));
      ASSERT_EQ(check.result, 3) << WayName(way) << ": " << (check.lines.empty() ? "" : check.lines[0]);
    }
    std::vector<std::string> logins = LogLines(LogOf(c.server), logStart, "-login: Info: Login: ", c.user);
    ASSERT_EQ(logins.size(), 2u);
    for (const std::string& line : logins)
      EXPECT_NE(line.find(std::string("method=") + c.method + ","), std::string::npos) << line;
  }
}

TEST_F(TokenLoginFunc, PasswordsStillLogInThroughTheRecord) {
  Login login{"pop3s://" + Signin().Get("oauth_host"), Signin().Get("password_user"),
              Signin().Get("password_user_password"), Signin().Port("oauth_pop3s_port"),
              mail_library_api::kLoginPassword};
  EXPECT_EQ(library_.Outcome(login), "count 3");
  // A wrong password is a failed check, not a refused token.
  login.secret = "wrong";
  EXPECT_EQ(library_.Outcome(login), "login rejected");
  // A token to a server that checks passwords only for that user: no password login instead.
  login.method = mail_library_api::kLoginBearerToken;
  login.secret = Signin().Get("password_user_password");
  EXPECT_EQ(library_.CheckMailAs(login).result, mail_library_api::kLoginRefused);
}

TEST_F(TokenLoginFunc, RecordsTheLibraryCannotReadAreBadSettings) {
  const Login login = Fault("token-oauthbearer");
  MailLogin record = LoginLibrary::Record(login);
  struct Case {
    const char* name;
    MailLogin record;
  };
  MailLogin tooShort = record;
  tooShort.size = static_cast<int>(sizeof(MailLogin)) - 4;
  MailLogin unknownMethod = record;
  unknownMethod.method = 2;
  MailLogin noSecret = record;
  noSecret.secret = nullptr;
  MailLogin spaceInToken = record;
  spaceInToken.secret = "two words";
  for (const Case& c : {Case{"too short", tooShort}, Case{"unknown method", unknownMethod}, Case{"no secret", noSecret},
                        Case{"token with a space", spaceInToken}}) {
    LoginLibrary::Check check = library_.CheckMailAs(&c.record);
    EXPECT_EQ(check.result, -1) << c.name;
    EXPECT_EQ(check.lines, std::vector<std::string>{"bad account settings"}) << c.name;
  }
  EXPECT_EQ(library_.CheckMailAs(nullptr).result, -1);
  // A caller of a later version passes a longer record: what this library knows of it is read.
  struct LaterLogin {
    MailLogin known;
    int laterField;
  } later{record, 7};
  later.known.size = sizeof(LaterLogin);
  EXPECT_EQ(library_.CheckMailAs(&later.known).result, 3);
}

TEST_F(TokenLoginFunc, FaultServerSeesOnlyTheAdvertisedMechanismInsideTls) {
  struct Case {
    const char* scenario;
    std::string token;
    std::vector<std::string> afterStls;  // the commands through TLS; "<response>" stands for the token's
    const char* mechanism;
  };
  const Case cases[] = {
      {"token-oauthbearer", kFaultToken, {"CAPA", "AUTH OAUTHBEARER <response>"}, "OAUTHBEARER"},
      {"token-xoauth2", kFaultToken, {"CAPA", "AUTH XOAUTH2 <response>"}, "XOAUTH2"},
      // Too long for the command line: after the empty challenge.
      {"token-xoauth2", kLongFaultToken, {"CAPA", "AUTH XOAUTH2", "<response>"}, "XOAUTH2"},
      // Taken only after the empty challenge, though it came with the command.
      {"token-ignores-initial", kFaultToken, {"CAPA", "AUTH OAUTHBEARER <response>", "<response>"}, "OAUTHBEARER"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.scenario) + " with a token of " + std::to_string(c.token.size()));
    const std::size_t from = FaultLogSize(c.scenario);
    EXPECT_EQ(library_.Outcome(Fault(c.scenario, c.token)), "count 3");
    std::vector<maillib_test::FaultSession> sessions = FaultSessions(c.scenario, from);
    ASSERT_EQ(sessions.size(), 1u);
    // The login, then the check.
    std::vector<std::string> afterStls;
    for (const std::string& command : sessions[0].CommandsAfter("STLS")) afterStls.push_back(Shape(command));
    ASSERT_GT(afterStls.size(), c.afterStls.size());
    EXPECT_EQ(std::vector<std::string>(afterStls.begin(), afterStls.begin() + c.afterStls.size()), c.afterStls);
    EXPECT_EQ(afterStls[c.afterStls.size()], "STAT");
    EXPECT_TRUE(sessions[0].Saw(std::string("bearer ") + c.mechanism + " user=fault tls=yes"));
    EXPECT_TRUE(sessions[0].Saw("logged in"));
  }
}

TEST_F(TokenLoginFunc, FaultServerSaysNoOnlyAfterTheDummyResponse) {
  for (const auto& [scenario, dummy] : {std::pair<std::string, std::string>{"token-oauthbearer", "AQ=="},
                                        std::pair<std::string, std::string>{"token-xoauth2", ""}}) {
    SCOPED_TRACE(scenario);
    const std::size_t from = FaultLogSize(scenario);
    EXPECT_EQ(library_.Outcome(Fault(scenario, "not-the-fault-token")), "refused: sign-in refused");
    std::vector<maillib_test::FaultSession> sessions = FaultSessions(scenario, from);
    ASSERT_EQ(sessions.size(), 1u);
    const std::vector<std::string>& events = sessions[0].events;
    std::vector<std::string> sequence;
    for (const std::string& event : events) {
      if (event == "failure challenge" || event.find("dummy response") != std::string::npos || event == "refused")
        sequence.push_back(event);
    }
    EXPECT_EQ(sequence, (std::vector<std::string>{"failure challenge", "dummy response", "refused"}));
    ASSERT_FALSE(sessions[0].commands.empty());
    std::vector<std::string> afterStls = sessions[0].CommandsAfter("STLS");
    ASSERT_EQ(afterStls.size(), 3u);
    EXPECT_EQ(afterStls[2], dummy);
  }
}

TEST_F(TokenLoginFunc, NoTokenGoesWithoutTlsNorToAServerWithoutBearerMechanisms) {
  struct Case {
    const char* scenario;
    const char* reason;
  };
  for (const Case& c : {Case{"token-in-the-clear", "sign-in needs a secure connection"},
                        Case{"token-no-bearer", "server offers no sign-in with a token"}}) {
    SCOPED_TRACE(c.scenario);
    const std::size_t from = FaultLogSize(c.scenario);
    EXPECT_EQ(library_.Outcome(Fault(c.scenario)), c.reason);
    const std::string log = servers_.FaultLog(c.scenario).substr(from);
    std::vector<maillib_test::FaultSession> sessions = FaultSessions(c.scenario, from);
    ASSERT_EQ(sessions.size(), 1u);
    for (const char* verb : {"AUTH", "USER", "PASS", "APOP"}) EXPECT_EQ(sessions[0].Count(verb), 0) << verb;
    EXPECT_EQ(log.find(kFaultToken), std::string::npos) << log;
  }
}

}  // namespace

namespace {

TEST_F(TokenLoginFunc, ImapFaultServerSeesTheTokenOnlyInsideTlsAndSaysNoAfterTheDummy) {
  struct Case {
    const char* scenario;
    std::string token;
    const char* outcome;
    std::vector<std::string> afterStartTls;  // the commands through TLS up to the login's end
    std::vector<std::string> sequence;       // the login's events
  };
  const Case cases[] = {
      {"imap-token-oauthbearer",
       kFaultToken,
       "count 3",
       {"CAPABILITY", "AUTHENTICATE ***"},
       {"bearer OAUTHBEARER user=fault tls=yes", "logged in"}},
      // No SASL-IR: the response after the continuation.
      {"imap-token-xoauth2",
       kFaultToken,
       "count 3",
       {"CAPABILITY", "AUTHENTICATE ***", "<response>"},
       {"bearer XOAUTH2 user=fault tls=yes", "logged in"}},
      {"imap-token-oauthbearer",
       "not-the-fault-token",
       "refused: sign-in refused",
       {"CAPABILITY", "AUTHENTICATE ***", "AQ=="},
       {"bearer OAUTHBEARER user=fault tls=yes", "failure challenge", "dummy response", "refused"}},
      {"imap-token-xoauth2",
       "not-the-fault-token",
       "refused: sign-in refused",
       {"CAPABILITY", "AUTHENTICATE ***", "<response>", ""},
       {"bearer XOAUTH2 user=fault tls=yes", "failure challenge", "dummy response", "refused"}},
      // A goodbye in answer to the token, and one when it runs out after the login.
      {"imap-token-bye",
       "not-the-fault-token",
       "refused: sign-in refused",
       {"CAPABILITY", "AUTHENTICATE ***"},
       {"bearer OAUTHBEARER user=fault tls=yes", "refused"}},
      {"imap-token-expires",
       kFaultToken,
       "refused: sign-in refused",
       {"CAPABILITY", "AUTHENTICATE ***"},
       {"bearer XOAUTH2 user=fault tls=yes", "logged in", "bye for an expired token"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.scenario) + " with " + c.token);
    const std::size_t from = FaultLogSize(c.scenario);
    EXPECT_EQ(library_.Outcome(ImapFault(c.scenario, c.token)), c.outcome);
    std::vector<maillib_test::FaultSession> sessions = FaultSessions(c.scenario, from);
    ASSERT_EQ(sessions.size(), 1u);
    std::vector<std::string> afterStartTls;
    for (const std::string& command : sessions[0].CommandsAfter("STARTTLS")) afterStartTls.push_back(Shape(command));
    ASSERT_GE(afterStartTls.size(), c.afterStartTls.size());
    EXPECT_EQ(std::vector<std::string>(afterStartTls.begin(), afterStartTls.begin() + c.afterStartTls.size()),
              c.afterStartTls);
    // The login's events; how the connection ended afterwards (a close without TLS's goodbye) is
    // another matter.
    const std::vector<std::string> loginEvents{
        "logged in", "failure challenge",  "dummy response",          "wrong dummy response",
        "refused",   "malformed response", "bye for an expired token"};
    std::vector<std::string> sequence;
    for (const std::string& event : sessions[0].events) {
      if (event.rfind("bearer ", 0) == 0 ||
          std::find(loginEvents.begin(), loginEvents.end(), event) != loginEvents.end())
        sequence.push_back(event);
    }
    EXPECT_EQ(sequence, c.sequence);
  }
  // Offered in the clear without STARTTLS: nothing of the token, no login at all.
  const std::size_t from = FaultLogSize("imap-token-in-the-clear");
  EXPECT_EQ(library_.Outcome(ImapFault("imap-token-in-the-clear")), "sign-in needs a secure connection");
  const std::string log = servers_.FaultLog("imap-token-in-the-clear").substr(from);
  std::vector<maillib_test::FaultSession> sessions = FaultSessions("imap-token-in-the-clear", from);
  ASSERT_EQ(sessions.size(), 1u);
  for (const char* verb : {"AUTHENTICATE", "LOGIN"}) EXPECT_EQ(sessions[0].Count(verb), 0) << verb;
  EXPECT_EQ(log.find(kFaultToken), std::string::npos) << log;
}

// A NO saying the token expired, to a command after the login: the check's search, a delete's move.
// Either is a refused token, so the docklet refreshes it and tries once more; the refused delete
// removed nothing.
TEST_F(TokenLoginFunc, ANoSayingTheTokenExpiredAfterTheLoginRefusesIt) {
  EXPECT_EQ(library_.Outcome(ImapFault("imap-token-search-expires")), "refused: sign-in refused");

  const Login login = ImapFault("imap-token-move-expires");
  LoginLibrary::Check check = library_.CheckMailAs(login);
  ASSERT_EQ(check.result, 3) << (check.lines.empty() ? "" : check.lines[0]);
  const std::size_t from = FaultLogSize("imap-token-move-expires");
  std::string reason;
  EXPECT_EQ(library_.DeleteMailAs(login, check.ids[0], reason), mail_library_api::kLoginRefused);
  EXPECT_EQ(reason, "sign-in refused");
  std::vector<maillib_test::FaultSession> sessions = FaultSessions("imap-token-move-expires", from);
  ASSERT_EQ(sessions.size(), 1u);
  EXPECT_TRUE(sessions[0].Saw("refused for an expired token"));
  for (const char* change : {"moved", "copied", "expunged"}) EXPECT_FALSE(sessions[0].Saw(change)) << change;
  for (const char* verb : {"UID COPY", "UID STORE", "UID EXPUNGE"}) EXPECT_EQ(sessions[0].Count(verb), 0) << verb;
  LoginLibrary::Check after = library_.CheckMailAs(login);
  EXPECT_EQ(after.result, 3);
  EXPECT_EQ(after.ids, check.ids);
}

}  // namespace
