// A token that runs out while an IMAP session is open: servers that check it at each command refuse
// the next one with a NO saying it expired ("[EXPIRED]", or in the text), and that refusal is the
// token's (kTokenRefused, so the caller refreshes it and tries once more) for a check, a fetch and a
// delete alike; a delete refused so has removed nothing. The same answers to a password login, and
// other refusals to a token login, mean what they meant before.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "account_memory.h"
#include "imap_client.h"
#include "script_connector.h"

namespace {

using maillib_test::ScriptConnector;
using pop3::Failure;

const char kGreeting[] = "* OK [CAPABILITY IMAP4rev1 SASL-IR AUTH=PLAIN AUTH=OAUTHBEARER] hi\r\n";
// The message a fetch or delete asks for: UID 4 under UIDVALIDITY 7.
const char kId[] = "7.4";

pop3::Account TokenAccount() {
  pop3::Account account{"mail.example.org", "user@example.org", "tok-123", 993};
  account.method = pop3::LoginMethod::kBearerToken;
  return account;
}
pop3::Account PasswordAccount() { return pop3::Account{"mail.example.org", "user@example.org", "secret", 993}; }

// The login's answer and the capabilities asked for behind it (P2); commands from P3 on follow.
std::string LoggedIn(const std::string& capabilities) {
  return std::string(kGreeting) + "P1 OK in\r\n* CAPABILITY IMAP4rev1 " + capabilities + "\r\nP2 OK done\r\n";
}
std::string Expired(const std::string& tag) { return tag + " NO [EXPIRED] Access token expired\r\n"; }

const std::string kExamined = "* OK [UIDVALIDITY 7] valid\r\nP3 OK [READ-ONLY] done\r\n";
const std::string kTrashListed = "* LIST (\\HasNoChildren \\Trash) \"/\" Trash\r\nP3 OK done\r\n";
const std::string kSelected = "* OK [UIDVALIDITY 7] valid\r\nP4 OK [READ-WRITE] done\r\n";
const std::string kPresent = "* 1 FETCH (UID 4 FLAGS ())\r\nP5 OK done\r\n";
// What a delete sends before it acts on the message.
const std::string kDeleteAsks = "P3 LIST \"\" \"*\"\r\nP4 SELECT INBOX\r\nP5 UID FETCH 4 (UID FLAGS)\r\n";

enum class Call { kCheck, kFetch, kDelete };

Failure CallOnce(Call call, const pop3::Account& account, const std::string& server, std::string& written) {
  ScriptConnector connector(server);
  pop3::AccountMemory memory;
  imap::ImapClient client(connector, memory, std::chrono::minutes(1));
  Failure failure = Failure::kInternal;
  switch (call) {
    case Call::kCheck: {
      pop3::CheckResult result;
      failure = client.Check(account, 32000, result);
      break;
    }
    case Call::kFetch: {
      pop3::FetchResult result;
      failure = client.FetchById(account, kId, result);
      break;
    }
    case Call::kDelete:
      failure = client.DeleteById(account, kId);
      break;
  }
  written = connector.Written();
  return failure;
}

struct Case {
  const char* name;
  Call call;
  std::string server;
  Failure withToken;
  Failure withPassword;
  // For a token login: what was sent after the capabilities ("" to leave it unchecked).
  std::string sentAfterLogin = "";
};

TEST(ImapTokenExpiry, ANoSayingTheTokenExpiredRefusesItAtEveryLaterCommand) {
  const std::string caps = "UIDPLUS MOVE";
  const Case cases[] = {
      {"check: EXAMINE", Call::kCheck, LoggedIn(caps) + Expired("P3") + Expired("P4"), Failure::kTokenRefused,
       Failure::kCommandRefused},
      {"check: UID SEARCH, said in the text alone", Call::kCheck,
       LoggedIn(caps) + kExamined + "P4 NO Session invalidated - AccessTokenExpired\r\n", Failure::kTokenRefused,
       Failure::kCommandRefused},
      {"check: UID FETCH of the headers", Call::kCheck,
       LoggedIn(caps) + kExamined + "* SEARCH 4\r\nP4 OK done\r\n" + Expired("P5"), Failure::kTokenRefused,
       Failure::kCommandRefused},
      {"check: the capabilities right after the login", Call::kCheck,
       std::string(kGreeting) + "P1 OK in\r\n" + Expired("P2"), Failure::kTokenRefused, Failure::kProtocolError},
      {"fetch: EXAMINE", Call::kFetch, LoggedIn(caps) + Expired("P3") + Expired("P4"), Failure::kTokenRefused,
       Failure::kCommandRefused},
      {"fetch: UID FETCH of the message", Call::kFetch, LoggedIn(caps) + kExamined + Expired("P4"),
       Failure::kTokenRefused, Failure::kCommandRefused},
      {"delete: SELECT, and nothing else is sent", Call::kDelete,
       LoggedIn(caps) + kTrashListed + Expired("P4") + Expired("P5"), Failure::kTokenRefused, Failure::kCommandRefused,
       kDeleteAsks},
      {"delete: LIST, so where the trash is is not known", Call::kDelete,
       LoggedIn("UIDPLUS") + Expired("P3") + kSelected + kPresent, Failure::kTokenRefused, Failure::kCommandRefused,
       kDeleteAsks + "P6 LOGOUT\r\n"},
      {"delete: UID MOVE, the message stays", Call::kDelete,
       LoggedIn(caps) + kTrashListed + kSelected + kPresent + Expired("P6"), Failure::kTokenRefused,
       Failure::kCommandRefused, kDeleteAsks + "P6 UID MOVE 4 \"Trash\"\r\nP7 LOGOUT\r\n"},
      {"delete: UID COPY, nothing flagged", Call::kDelete,
       LoggedIn("UIDPLUS") + kTrashListed + kSelected + kPresent + Expired("P6"), Failure::kTokenRefused,
       Failure::kCommandRefused, kDeleteAsks + "P6 UID COPY 4 \"Trash\"\r\nP7 LOGOUT\r\n"},
      {"delete: UID STORE, and the flag is taken back", Call::kDelete,
       LoggedIn("UIDPLUS") + kTrashListed + kSelected + kPresent + "P6 OK copied\r\n" + Expired("P7") + Expired("P8") +
           Expired("P9"),
       Failure::kTokenRefused, Failure::kCommandRefused,
       kDeleteAsks + "P6 UID COPY 4 \"Trash\"\r\nP7 UID STORE 4 +FLAGS.SILENT (\\Deleted)\r\nP8 UID EXPUNGE 4\r\n"
                     "P9 UID STORE 4 -FLAGS.SILENT (\\Deleted)\r\nP10 LOGOUT\r\n"},
      {"delete: UID EXPUNGE, and the flag is taken back", Call::kDelete,
       LoggedIn("UIDPLUS") + kTrashListed + kSelected + kPresent + "P6 OK copied\r\nP7 OK stored\r\n" + Expired("P8") +
           "P9 OK stored\r\n",
       Failure::kTokenRefused, Failure::kCommandRefused,
       kDeleteAsks + "P6 UID COPY 4 \"Trash\"\r\nP7 UID STORE 4 +FLAGS.SILENT (\\Deleted)\r\nP8 UID EXPUNGE 4\r\n"
                     "P9 UID STORE 4 -FLAGS.SILENT (\\Deleted)\r\nP10 LOGOUT\r\n"},
      // Refusals that say nothing of the token.
      {"a mailbox that is not there", Call::kCheck,
       LoggedIn(caps) + "P3 NO [NONEXISTENT] No such mailbox\r\nP4 BAD no mailbox selected\r\n",
       Failure::kCommandRefused, Failure::kCommandRefused},
      {"a BAD, whatever it says", Call::kFetch, LoggedIn(caps) + kExamined + "P4 BAD [EXPIRED] token expired\r\n",
       Failure::kCommandRefused, Failure::kCommandRefused},
      {"a busy server", Call::kFetch, LoggedIn(caps) + kExamined + "P4 NO [UNAVAILABLE] try later\r\n",
       Failure::kServerBusy, Failure::kServerBusy},
      {"a refused move that is not the token's", Call::kDelete,
       LoggedIn(caps) + kTrashListed + kSelected + kPresent + "P6 NO [CANNOT] not now\r\n", Failure::kCommandRefused,
       Failure::kCommandRefused, kDeleteAsks + "P6 UID MOVE 4 \"Trash\"\r\nP7 LOGOUT\r\n"},
  };
  for (const Case& c : cases) {
    std::string written;
    EXPECT_EQ(CallOnce(c.call, TokenAccount(), c.server, written), c.withToken) << c.name;
    const std::string login = "P2 CAPABILITY\r\n";
    const std::size_t afterLogin = written.find(login);
    ASSERT_NE(afterLogin, std::string::npos) << c.name << ": " << written;
    if (!c.sentAfterLogin.empty()) EXPECT_EQ(written.substr(afterLogin + login.size()), c.sentAfterLogin) << c.name;
    EXPECT_EQ(CallOnce(c.call, PasswordAccount(), c.server, written), c.withPassword) << c.name << " (password)";
  }
}

}  // namespace
