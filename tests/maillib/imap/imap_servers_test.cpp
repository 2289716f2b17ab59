// The IMAP engine against real servers over plain TCP (native build): Dovecot's IMAP without TLS for
// the mailbox behaviour (unseen counts, no header fetched twice, nothing marked read, deletes to the
// trash and of exactly one message), and the fault server's IMAP scenarios for what Dovecot does not
// do. TLS has its tests in the Windows build.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>
#include <thread>

#include "engine_servers_fixture.h"
#include "imap_client.h"
#include "posix_connector.h"
#include "server_logs.h"
#include "test_servers.h"

namespace {

using maillib_test::FaultSession;
using maillib_test::ImapSessionEnd;
using pop3::Failure;
namespace fs = std::filesystem;

using test_servers::kPlainLines;

class ImapAgainstServers : public maillib_test::AgainstServers {
 protected:
  ImapAgainstServers()
      : client_(connector_, memory_, std::chrono::seconds(60)),
        impatientClient_(impatientConnector_, memory_, std::chrono::seconds(60)) {}

  // A Dovecot user over IMAP without TLS (the plain instance).
  pop3::Account Dovecot(const std::string& user) const {
    return {servers_.Get("dovecot_host"), user, servers_.Get("scratch_password"),
            servers_.Port("dovecot_plain_imap_port")};
  }
  std::string Maildir(const std::string& user) const { return servers_.Maildir(user); }

  // A fresh inbox of `subjects`, in this order; those marked with a leading '*' already read, with a
  // leading '!' flagged \Deleted by the user's own mail client.
  void FillInbox(const std::string& user, const std::vector<std::string>& subjects, bool withTrash) {
    fs::remove_all(Maildir(user));
    for (const char* sub : {"cur", "new", "tmp"}) fs::create_directories(Maildir(user) + "/" + sub);
    if (withTrash) {
      for (const char* sub : {"cur", "new", "tmp"}) fs::create_directories(Maildir(user) + "/.Trash/" + sub);
    }
    auto start = std::chrono::system_clock::now().time_since_epoch().count();
    for (std::size_t i = 0; i < subjects.size(); ++i) {
      std::string subject = subjects[i];
      std::string flags;
      if (subject[0] == '*' || subject[0] == '!') {
        flags = subject[0] == '*' ? "S" : "T";
        subject.erase(0, 1);
      }
      char name[96];
      std::snprintf(name, sizeof(name), "%lld.M%03zuP1.test:2,%s", static_cast<long long>(start), i, flags.c_str());
      std::ofstream(Maildir(user) + "/cur/" + name, std::ios::binary)
          << test_servers::SimpleMessage("Tester <t@example.org>", subject, "Body of " + subject + "\r\n");
    }
    fs::permissions(Maildir(user), fs::perms::all);
    for (const auto& entry : fs::recursive_directory_iterator(Maildir(user))) {
      fs::permissions(entry.path(), entry.is_directory() ? fs::perms::all
                                                         : fs::perms::owner_read | fs::perms::owner_write |
                                                               fs::perms::group_read | fs::perms::group_write |
                                                               fs::perms::others_read | fs::perms::others_write);
    }
  }
  // The message files of a folder ("" for INBOX, ".Trash"), as the subjects they carry.
  std::vector<std::string> Subjects(const std::string& user, const std::string& folder = "") const {
    std::vector<std::string> subjects;
    for (const std::string& file : servers_.MessageFiles(user, folder)) {
      std::string content = test_servers::Servers::ReadFile(file);
      std::size_t at = content.find("Subject: ");
      subjects.push_back(content.substr(at + 9, content.find("\r\n", at) - at - 9));
    }
    std::sort(subjects.begin(), subjects.end());
    return subjects;
  }
  // The file of the message with `subject`.
  std::string FileOf(const std::string& user, const std::string& subject) const {
    return servers_.MessageFileWith(user, "Subject: " + subject + "\r\n");
  }
  // Dovecot's IMAP session ends of `user` logged after `offset`, once `count` of them are there.
  std::vector<ImapSessionEnd> SessionEnds(const std::string& user, std::size_t offset, std::size_t count) const {
    std::vector<ImapSessionEnd> ends;
    for (int i = 0; i < 100; ++i) {
      ends = maillib_test::DovecotImapSessions(
          test_servers::Servers::ReadFile(servers_.Path("dovecot_apop_log")).substr(offset), user);
      if (ends.size() >= count) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return ends;
  }
  // The size of Dovecot's log once every IMAP session of `user` so far has logged its end (Dovecot does
  // that after the client left, which may be after the call returned).
  std::size_t SettledLogSize(const std::string& user) const {
    return SettledLog(servers_.Path("dovecot_apop_log"), user, "imap").size();
  }

  pop3::CheckResult Check(const pop3::Account& account, Failure expected = Failure::kNone, std::size_t budget = 32000,
                          std::vector<std::string>* ids = nullptr) {
    pop3::CheckResult result;
    EXPECT_EQ(client_.Check(account, budget, result), expected) << account.host << ":" << account.port;
    EXPECT_EQ(result.ids.size(), result.lines.size());
    if (ids) *ids = result.ids;
    return result;
  }
  std::string Fetch(const pop3::Account& account, std::uint32_t number) {
    pop3::FetchResult result;
    EXPECT_EQ(client_.Fetch(account, number, result), Failure::kNone);
    return result.text;
  }

  imap::ImapClient client_;
  imap::ImapClient impatientClient_;
};

// Takes imap1.
TEST_F(ImapAgainstServers, CountsOnlyUnseenMessagesAndReadingMarksNothingRead) {
  FillInbox("imap1", {"*old news", "first", "*read one", "second", "third"}, false);
  std::vector<std::string> ids;
  pop3::CheckResult result = Check(Dovecot("imap1"), Failure::kNone, 32000, &ids);
  EXPECT_EQ(result.count, 3u);
  EXPECT_EQ(result.lines, (std::vector<std::string>{"Tester - first", "Tester - second", "Tester - third"}));
  ASSERT_EQ(ids.size(), 3u);
  EXPECT_NE(ids[0], ids[1]);
  EXPECT_EQ(ids[1].substr(0, ids[1].find('.')), ids[0].substr(0, ids[0].find('.'))) << "one UIDVALIDITY";

  std::string text = Fetch(Dovecot("imap1"), 2);
  EXPECT_NE(text.find("Subject: second"), std::string::npos) << text;
  EXPECT_NE(text.find("Body of second"), std::string::npos) << text;
  // Neither the check nor the reading marked anything read: the user's mail client still shows three.
  EXPECT_EQ(Check(Dovecot("imap1")).count, 3u);
  EXPECT_EQ(FileOf("imap1", "second").find(",S"), std::string::npos) << FileOf("imap1", "second");
  pop3::FetchResult none;
  EXPECT_EQ(client_.Fetch(Dovecot("imap1"), 4, none), Failure::kNotChecked);
}

// Takes imap7.
TEST_F(ImapAgainstServers, AHugeMessageIsReadOnlyInItsFirstPart) {
  FillInbox("imap7", {}, false);
  std::string body;
  for (int i = 0; body.size() < 3 * 1024 * 1024; ++i) body += "line " + std::to_string(i) + " of a long message\r\n";
  servers_.Deliver("imap7", test_servers::SimpleMessage("Big Sender <big@example.org>", "A big one", body));
  std::size_t offset = SettledLogSize("imap7");
  ASSERT_EQ(Check(Dovecot("imap7")).lines, std::vector<std::string>{"Big Sender - A big one"});
  pop3::FetchResult big;
  ASSERT_EQ(client_.Fetch(Dovecot("imap7"), 1, big), Failure::kNone);
  EXPECT_TRUE(big.cut);
  EXPECT_NE(big.text.find("line 0 of a long message"), std::string::npos);
  EXPECT_EQ(big.text.find("line 90000 of"), std::string::npos);
  EXPECT_LT(big.text.size(), pop3::kFetchLimitBytes + 4096);
  auto ends = SessionEnds("imap7", offset, 2);
  ASSERT_EQ(ends.size(), 2u);
  EXPECT_EQ(ends[0].fetchedBodies, 0) << "the check reads no body";
}

// Takes imap2.
TEST_F(ImapAgainstServers, AnUnchangedInboxFetchesNoHeadersAndNewMailOnlyItsOwn) {
  std::vector<std::string> subjects;
  for (int i = 1; i <= 40; ++i) subjects.push_back("message " + std::to_string(i));
  FillInbox("imap2", subjects, false);
  std::size_t offset = SettledLogSize("imap2");
  pop3::CheckResult cold = Check(Dovecot("imap2"));
  ASSERT_EQ(cold.count, 40u);
  pop3::CheckResult warm = Check(Dovecot("imap2"));
  EXPECT_EQ(warm.lines, cold.lines);
  servers_.Deliver("imap2", test_servers::SimpleMessage("Newer One <n@example.org>", "Fresher", "x\r\n"));
  pop3::CheckResult fresh = Check(Dovecot("imap2"));
  ASSERT_EQ(fresh.count, 41u);
  EXPECT_EQ(fresh.lines.back(), "Newer One - Fresher");
  auto ends = SessionEnds("imap2", offset, 3);
  ASSERT_EQ(ends.size(), 3u);
  EXPECT_EQ(ends[0].fetchedHeaders, 40);
  EXPECT_EQ(ends[1].fetchedHeaders, 0) << "the unchanged inbox cost no header";
  EXPECT_EQ(ends[2].fetchedHeaders, 1);
  for (const ImapSessionEnd& end : ends) EXPECT_EQ(end.fetchedBodies, 0);

  // A small budget: only the lines that fit are asked for.
  pop3::AccountMemory freshMemory;
  imap::ImapClient freshClient(connector_, freshMemory, std::chrono::seconds(60));
  pop3::CheckResult small;
  ASSERT_EQ(freshClient.Check(Dovecot("imap2"), 100, small), Failure::kNone);
  EXPECT_EQ(small.count, 41u);
  EXPECT_EQ(small.lines, std::vector<std::string>(fresh.lines.begin(), fresh.lines.begin() + 5));
}

// Takes imap3.
TEST_F(ImapAgainstServers, DeleteMovesTheListedMessageToTrashEvenWhenAnotherClientExpungedOne) {
  FillInbox("imap3", {"first", "second", "third", "fourth"}, true);
  EXPECT_EQ(client_.Delete(Dovecot("imap3"), 1), Failure::kNotChecked) << "no check, no idea which message";
  ASSERT_EQ(Check(Dovecot("imap3")).count, 4u);
  ASSERT_EQ(client_.Delete(Dovecot("imap3"), 2), Failure::kNone);
  EXPECT_EQ(Subjects("imap3"), (std::vector<std::string>{"first", "fourth", "third"}));
  EXPECT_EQ(Subjects("imap3", ".Trash"), std::vector<std::string>{"second"});
  // The caller's list lost line 2 too: its line 2 is now "third".
  EXPECT_NE(Fetch(Dovecot("imap3"), 2).find("Body of third"), std::string::npos);

  // Another client expunges "first" after the check: line 1 is gone, its neighbour is not touched.
  ASSERT_EQ(Check(Dovecot("imap3")).count, 3u);
  fs::remove(FileOf("imap3", "first"));
  EXPECT_EQ(client_.Delete(Dovecot("imap3"), 1), Failure::kMessageGone);
  EXPECT_EQ(Subjects("imap3"), (std::vector<std::string>{"fourth", "third"}));
  ASSERT_EQ(client_.Delete(Dovecot("imap3"), 2), Failure::kNone);
  EXPECT_EQ(Subjects("imap3"), std::vector<std::string>{"fourth"});
  EXPECT_EQ(Subjects("imap3", ".Trash"), (std::vector<std::string>{"second", "third"}));
}

// Takes imap4.
TEST_F(ImapAgainstServers, WithoutTrashExactlyTheOneMessageIsRemoved) {
  // "marked" carries \Deleted from the user's own client: a plain EXPUNGE would take it too.
  FillInbox("imap4", {"first", "!marked", "second", "third"}, false);
  std::size_t offset = SettledLogSize("imap4");
  ASSERT_EQ(Check(Dovecot("imap4")).count, 4u);
  ASSERT_EQ(client_.Delete(Dovecot("imap4"), 3), Failure::kNone);
  EXPECT_EQ(Subjects("imap4"), (std::vector<std::string>{"first", "marked", "third"}));
  auto ends = SessionEnds("imap4", offset, 2);
  ASSERT_EQ(ends.size(), 2u);
  EXPECT_EQ(ends[1].expunged, 1);
  EXPECT_EQ(Check(Dovecot("imap4")).lines,
            (std::vector<std::string>{"Tester - first", "Tester - marked", "Tester - third"}));
}

// Takes imap5.
TEST_F(ImapAgainstServers, ANewUidValidityForgetsWhatWasRemembered) {
  FillInbox("imap5", {"first", "second"}, false);
  std::vector<std::string> before;
  Check(Dovecot("imap5"), Failure::kNone, 32000, &before);
  ASSERT_EQ(before.size(), 2u);
  // The server renumbers the mailbox (its UID list and indexes lost, so it takes the next UIDVALIDITY):
  // every UID now may mean another message.
  for (const auto& entry : fs::directory_iterator(Maildir("imap5"))) {
    std::string name = entry.path().filename().string();
    if (name.rfind("dovecot", 0) == 0 && name.rfind("dovecot-uidvalidity", 0) != 0) fs::remove_all(entry.path());
  }
  pop3::FetchResult fetched;
  EXPECT_EQ(client_.Fetch(Dovecot("imap5"), 1, fetched), Failure::kMessageGone);
  EXPECT_EQ(client_.Delete(Dovecot("imap5"), 1), Failure::kMessageGone);
  EXPECT_EQ(Subjects("imap5"), (std::vector<std::string>{"first", "second"}));
  std::size_t offset = SettledLogSize("imap5");
  std::vector<std::string> after;
  pop3::CheckResult result = Check(Dovecot("imap5"), Failure::kNone, 32000, &after);
  EXPECT_EQ(result.lines, (std::vector<std::string>{"Tester - first", "Tester - second"}));
  ASSERT_EQ(after.size(), 2u);
  EXPECT_NE(after[0], before[0]);
  auto ends = SessionEnds("imap5", offset, 1);
  ASSERT_EQ(ends.size(), 1u);
  EXPECT_EQ(ends[0].fetchedHeaders, 2) << "lines of the old UIDVALIDITY are not reused";
  EXPECT_EQ(client_.FetchById(Dovecot("imap5"), before[1], fetched), Failure::kMessageGone);
  ASSERT_EQ(client_.FetchById(Dovecot("imap5"), after[1], fetched), Failure::kNone);
  EXPECT_NE(fetched.text.find("Body of second"), std::string::npos);
}

// Puts a fault scenario's messages back, and takes its trash away, when the test is done with them.
struct FaultMailboxBackup {
  explicit FaultMailboxBackup(const std::string& folder) : trash(folder + ".Trash"), messages(folder) {}
  ~FaultMailboxBackup() { fs::remove_all(trash); }
  std::string trash;
  maillib_test::MailboxBackup messages;
};

std::size_t FileCount(const std::string& folder) {
  if (!fs::exists(folder)) return 0;
  return static_cast<std::size_t>(std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
}

TEST_F(ImapAgainstServers, WellBehavedAndOddButLegalServersGiveCountLinesAndText) {
  for (const char* scenario : {"imap-plain", "imap-literals", "imap-no-move", "imap-no-uidplus"}) {
    SCOPED_TRACE(scenario);
    std::size_t before = SessionCount(scenario);
    pop3::CheckResult result = Check(Fault(scenario));
    EXPECT_EQ(result.count, 3u);
    EXPECT_EQ(result.lines, kPlainLines);
    std::string text = Fetch(Fault(scenario), 1);
    EXPECT_NE(text.find("\r\n.A line that starts with a dot\r\n..and one with two\r\n.\r\nBye"), std::string::npos)
        << text;
    for (const FaultSession& session : SessionsAfter(scenario, before)) {
      EXPECT_EQ(session.Count("SELECT"), 0) << "checking and reading open the inbox read-only";
      EXPECT_EQ(session.Count("UID STORE") + session.Count("EXPUNGE"), 0);
    }
  }
  // Quotes, backslashes and 8-bit characters in the credentials (LOGIN: quoted strings and literals).
  pop3::Account odd = Fault("imap-plain");
  odd.user = "odd \"quoted\" \\user";
  odd.password = "p\\ss \"w\xF6rd\"";
  EXPECT_EQ(Check(odd).count, 3u);
  odd.password = "wrong";
  Check(odd, Failure::kLoginRejected);
}

TEST_F(ImapAgainstServers, APasswordOutsideAsciiLogsInOverLoginAndOverPlain) {
  // The servers keep the passwords in UTF-8; the account has them in the ANSI code page (Windows-1252
  // in this build). Dovecot offers AUTHENTICATE PLAIN whenever it takes LOGIN, so LOGIN is the fault
  // server's.
  pop3::Account odd = Fault("imap-plain");
  odd.user = "odd \"quoted\" \\user";
  odd.password = "p\\ss \"w\xF6rd\"";
  pop3::Account oddOverPlain = odd;
  oddOverPlain.host = servers_.FaultHost("imap-literals");
  oddOverPlain.port = servers_.FaultPort("imap-literals");
  const pop3::Account dovecot{servers_.Get("dovecot_host"), "umlaut",
                              "gr\xFC\xDF"
                              "e-secret",
                              servers_.Port("dovecot_plain_imap_port")};
  struct Case {
    const char* name;
    pop3::Account account;
    const char* scenario;  // the fault server's, whose log shows the login; null for Dovecot
    const char* verb;
    std::size_t count;
  };
  const Case cases[] = {
      {"LOGIN", odd, "imap-plain", "LOGIN", 3},
      {"AUTHENTICATE PLAIN", oddOverPlain, "imap-literals", "AUTHENTICATE", 3},
      {"Dovecot's AUTHENTICATE PLAIN", dovecot, nullptr, nullptr, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::size_t before = c.scenario ? SessionCount(c.scenario) : 0;
    EXPECT_EQ(Check(c.account).count, c.count);
    if (!c.scenario) continue;
    auto sessions = SessionsAfter(c.scenario, before);
    ASSERT_FALSE(sessions.empty());
    EXPECT_EQ(sessions[0].Count(c.verb), 1);
  }
}

TEST_F(ImapAgainstServers, DeleteUsesMoveOrCopyAndUidExpungeAndNeverAPlainExpunge) {
  struct DeleteCase {
    const char* scenario;
    Failure expected;
    std::size_t trashed;
    const char* verbs;  // the commands that changed something, in order
  };
  const DeleteCase cases[] = {
      {"imap-plain", Failure::kNone, 1, "UID MOVE"},
      {"imap-literals", Failure::kNone, 1, "UID MOVE"},
      {"imap-no-move", Failure::kNone, 1, "UID COPY,UID STORE,UID EXPUNGE"},
      {"imap-no-uidplus", Failure::kCommandRefused, 0, ""},
      // Not knowing whether there is a trash, it does not remove the message for good.
      {"imap-list-refused", Failure::kServerError, 0, ""},
  };
  for (const DeleteCase& c : cases) {
    SCOPED_TRACE(c.scenario);
    FaultMailboxBackup backup(servers_.FaultFolder(c.scenario));
    ASSERT_EQ(Check(Fault(c.scenario)).count, 3u);
    std::size_t before = SessionCount(c.scenario);
    EXPECT_EQ(client_.Delete(Fault(c.scenario), 2), c.expected);
    EXPECT_EQ(servers_.FaultMessageCount(c.scenario), 3 - c.trashed);
    EXPECT_EQ(FileCount(servers_.FaultFolder(c.scenario) + ".Trash"), c.trashed);
    auto sessions = SessionsAfter(c.scenario, before);
    ASSERT_EQ(sessions.size(), 1u);
    std::string verbs;
    for (const std::string& command : sessions[0].commands) {
      for (const char* verb : {"UID MOVE", "UID COPY", "UID STORE", "UID EXPUNGE", "EXPUNGE", "COPY", "STORE"}) {
        if (command.rfind(std::string(verb) + " ", 0) == 0 || command == verb) {
          verbs += (verbs.empty() ? "" : ",") + std::string(verb);
          break;
        }
      }
    }
    EXPECT_EQ(verbs, c.verbs);
    if (c.trashed == 1) {
      pop3::CheckResult after = Check(Fault(c.scenario));
      EXPECT_EQ(after.lines, (std::vector<std::string>{kPlainLines[0], kPlainLines[2]}));
    }
  }
}

struct FaultCase {
  const char* scenario;
  Failure expected;
};

TEST_F(ImapAgainstServers, MisbehavingServersGiveAClearFailureAndDeleteNothing) {
  const FaultCase cases[] = {
      {"imap-starttls-refused", Failure::kStartTlsRefused},
      // This build has no TLS: going on in the clear is not an option.
      {"imap-starttls-good", Failure::kTlsUnavailable},
      {"imap-logindisabled", Failure::kLoginDisabled},
      {"imap-login-unavailable", Failure::kServerBusy},
      {"imap-stall-in-fetch", Failure::kTimedOut},
      {"imap-bye-greeting", Failure::kServerBusy},
      // A goodbye in answer to the login is its refusal, for the reason the code gives.
      {"imap-bye-in-login", Failure::kLoginRejected},
      {"imap-bye-refusing-login", Failure::kLoginRejected},
      {"imap-bye-unavailable-login", Failure::kServerBusy},
      {"imap-bye-in-examine", Failure::kConnectionLost},
      {"imap-bye-in-fetch", Failure::kConnectionLost},
      {"imap-endless-line", Failure::kProtocolError},
      {"imap-absurd-exists", Failure::kProtocolError},
      {"imap-absurd-literal", Failure::kProtocolError},
      {"imap-absurd-search", Failure::kProtocolError},
      {"imap-no-uidvalidity", Failure::kProtocolError},
  };
  for (const FaultCase& c : cases) {
    SCOPED_TRACE(c.scenario);
    std::size_t files = servers_.FaultMessageCount(c.scenario);
    std::size_t before = SessionCount(c.scenario);
    pop3::CheckResult checked;
    EXPECT_EQ(impatientClient_.Check(Fault(c.scenario), 32000, checked), c.expected);
    // No check has succeeded, so no number stands for a known message.
    pop3::FetchResult fetched;
    EXPECT_EQ(impatientClient_.Fetch(Fault(c.scenario), 1, fetched), Failure::kNotChecked);
    EXPECT_EQ(impatientClient_.Delete(Fault(c.scenario), 1), Failure::kNotChecked);
    EXPECT_EQ(servers_.FaultMessageCount(c.scenario), files);
    for (const FaultSession& session : SessionsAfter(c.scenario, before)) {
      EXPECT_EQ(session.Count("UID STORE") + session.Count("UID MOVE") + session.Count("EXPUNGE"), 0);
      if (std::string(c.scenario).find("tls") != std::string::npos ||
          std::string(c.scenario).find("logindisabled") != std::string::npos) {
        EXPECT_EQ(session.Count("LOGIN") + session.Count("AUTHENTICATE"), 0) << "credentials sent in the clear";
      }
    }
  }
}

class MemoryTlsHistory : public pop3::TlsHistory {
 public:
  bool SecuredBefore(const std::string& key) override { return keys.count(key) > 0; }
  void RememberSecured(const std::string& key) override { keys.insert(key); }
  std::set<std::string> keys;
};

TEST_F(ImapAgainstServers, AClearPreauthIsTakenOnlyFromAServerNeverSecured) {
  MemoryTlsHistory history;
  imap::ImapClient client(connector_, memory_, std::chrono::seconds(60), &history);
  const pop3::Account account = Fault("imap-preauth");
  std::size_t before = SessionCount("imap-preauth");
  pop3::CheckResult result;
  ASSERT_EQ(client.Check(account, 32000, result), Failure::kNone);
  EXPECT_EQ(result.lines, kPlainLines);
  // The same greeting from someone on the path to a server that once secured the session.
  history.RememberSecured(pop3::TlsHistoryKey(account.host, account.port, account.user));
  pop3::CheckResult refused;
  EXPECT_EQ(client.Check(account, 32000, refused), Failure::kTlsNoLongerOffered);
  EXPECT_TRUE(refused.lines.empty());
  auto sessions = SessionsAfter("imap-preauth", before);
  ASSERT_EQ(sessions.size(), 2u);
  EXPECT_GT(sessions[0].Count("UID FETCH"), 0);
  EXPECT_EQ(sessions[1].commands, std::vector<std::string>{}) << "nothing is sent after the greeting";
}

TEST_F(ImapAgainstServers, ConcurrentCallsShareTheMemorySafely) {
  pop3::CheckResult reference = Check(Fault("imap-plain"));
  std::vector<std::thread> threads;
  std::vector<int> failures(6, 0);
  for (int t = 0; t < 6; ++t) {
    threads.emplace_back([&, t] {
      maillib_test::PosixConnector connector(std::chrono::seconds(10));
      imap::ImapClient client(connector, memory_, std::chrono::seconds(60));
      for (int round = 0; round < 3; ++round) {
        if (t % 2 == 0) {
          pop3::CheckResult result;
          if (client.Check(Fault("imap-plain"), 32000, result) != Failure::kNone || result.lines != reference.lines) {
            ++failures[t];
          }
        } else {
          pop3::FetchResult fetched;
          if (client.Fetch(Fault("imap-plain"), 1 + round, fetched) != Failure::kNone || fetched.text.empty())
            ++failures[t];
        }
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(failures, std::vector<int>(6, 0));
}

}  // namespace
