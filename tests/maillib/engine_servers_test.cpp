// The engine against real servers over plain TCP (native build): Dovecot, and the fault server for
// what well-behaved servers don't do. TLS has its tests in the Windows build; here a server that
// offers STLS must stop the engine before any credential is sent.
#include "engine_servers_fixture.h"

namespace {

using maillib_test::EngineAgainstServers;
using maillib_test::FaultSession;
using maillib_test::MailboxBackup;
using pop3::Failure;

using test_servers::kPlainLines;

TEST_F(EngineAgainstServers, WellBehavedServersGiveCountLinesAndText) {
  for (const char* scenario : {"plain", "trickle", "no-pipelining", "no-capa", "no-uidl", "bare"}) {
    SCOPED_TRACE(scenario);
    // Sessions are counted before the calls so that the loop at the end looks only at those this
    // scenario adds.
    std::size_t before = SessionCount(scenario);
    pop3::CheckResult result = Check(Fault(scenario));
    EXPECT_EQ(result.count, 3u);
    EXPECT_EQ(result.lines, kPlainLines);
    std::string text = Fetch(Fault(scenario), 1);
    EXPECT_NE(text.find("Shall we meet at noon?"), std::string::npos) << text;
    // Dot-stuffing undone, also for lines that are only dots.
    EXPECT_NE(text.find("\r\n.A line that starts with a dot\r\n..and one with two\r\n.\r\nBye"), std::string::npos)
        << text;
    for (const FaultSession& session : SessionsAfter(scenario, before)) {
      EXPECT_FALSE(session.Saw("pipelined")) << "a command did not wait for its answer";
    }
  }
}

TEST_F(EngineAgainstServers, PipelinesOnlyAfterLoginAndOnlyWhenAdvertised) {
  std::size_t before = SessionCount("plain");
  Check(Fault("plain"));
  auto sessions = SessionsAfter("plain", before);
  ASSERT_EQ(sessions.size(), 1u);
  const FaultSession& s = sessions[0];
  // One TOP for each of the three messages, so no header is asked for twice.
  EXPECT_EQ(s.Count("TOP"), 3);
  bool anyPipelined = false;
  bool loggedIn = false;
  for (std::size_t i = 0; i < s.commands.size(); ++i) {
    // STAT marks the end of the login here. The flag is set before the check on the next line, so
    // STAT itself may be pipelined but nothing ahead of it may.
    if (s.commands[i] == "STAT") loggedIn = true;
    if (!loggedIn) EXPECT_FALSE(s.pipelined[i]) << s.commands[i];
    anyPipelined = anyPipelined || s.pipelined[i];
  }
  // Without this an engine that never pipelines would pass the loop above.
  EXPECT_TRUE(anyPipelined);

  before = SessionCount("no-pipelining");
  Check(Fault("no-pipelining"));
  for (const FaultSession& session : SessionsAfter("no-pipelining", before)) {
    for (bool pipelined : session.pipelined) EXPECT_FALSE(pipelined);
  }
}

TEST_F(EngineAgainstServers, UnchangedMailboxFetchesNoHeadersAgain) {
  for (const char* scenario : {"plain", "no-top"}) {
    SCOPED_TRACE(scenario);
    // This check only fills the memory; the one counted below has to take its lines from there.
    Check(Fault(scenario));
    std::size_t before = SessionCount(scenario);
    pop3::CheckResult warm = Check(Fault(scenario));
    auto sessions = SessionsAfter(scenario, before);
    ASSERT_EQ(sessions.size(), 1u);
    // TOP and RETR are added up because "no-top" has to read its headers with RETR, and a count of
    // TOP alone would prove nothing there.
    EXPECT_EQ(sessions[0].Count("TOP") + sessions[0].Count("RETR"), 0);
    EXPECT_FALSE(warm.lines.empty());
  }
  // A new message: only its header is fetched.
  MailboxBackup backup(servers_.FaultFolder("plain"));
  // The name begins with "z" so that the new message is listed last, where lines.back() looks for
  // it. The stream is a temporary that closes at the end of the statement, so the file is complete
  // before the check reads the mailbox.
  std::ofstream(servers_.FaultFolder("plain") + "/z-newest.eml", std::ios::binary)
      << test_servers::SimpleMessage("Newer One <newer@example.org>", "Fresher", "x\r\n");
  std::size_t before = SessionCount("plain");
  pop3::CheckResult result = Check(Fault("plain"));
  ASSERT_EQ(result.count, 4u);
  EXPECT_EQ(result.lines.back(), "Newer One - Fresher");
  auto sessions = SessionsAfter("plain", before);
  ASSERT_EQ(sessions.size(), 1u);
  // The loop has already checked "plain", so three of the four lines are remembered and one TOP is
  // left to send.
  EXPECT_EQ(sessions[0].Count("TOP"), 1);
}

TEST_F(EngineAgainstServers, WithoutTopALongBodyIsNotDownloadedForItsHeaders) {
  // no-top serves a 2.8 MB message between two small ones.
  std::size_t before = SessionCount("no-top");
  int connectionsBefore = connector_.Connections();
  pop3::CheckResult result = Check(Fault("no-top"));
  ASSERT_EQ(result.count, 4u);
  // The line of the long message comes from the part that arrived before its session was dropped.
  EXPECT_EQ(result.lines[1], "Big Sender - A big one");
  EXPECT_EQ(result.lines[2], kPlainLines[1]);
  // The session was dropped inside the long RETR and a second one fetched the rest.
  EXPECT_EQ(connector_.Connections() - connectionsBefore, 2);
  auto sessions = SessionsAfter("no-top", before);
  ASSERT_EQ(sessions.size(), 2u);
  // Of the four messages the first session reads 1 and the start of 2, which leaves 3 and 4 for
  // the second.
  EXPECT_EQ(sessions[1].Count("RETR"), 2) << "the second session fetches only what the first did not";
  // And reading it shows the start of it.
  pop3::FetchResult big;
  // A text that was cut short counts as success; only the cut flag tells the caller that there was
  // more.
  ASSERT_EQ(client_.Fetch(Fault("no-top"), 2, big), Failure::kNone);
  EXPECT_TRUE(big.cut);
  EXPECT_NE(big.text.find("0123456789"), std::string::npos);
}

TEST_F(EngineAgainstServers, DeleteFollowsTheMessageWhenNumbersChange) {
  for (const char* scenario : {"plain", "no-uidl", "bare"}) {
    SCOPED_TRACE(scenario);
    MailboxBackup backup(servers_.FaultFolder(scenario));
    SetMessages(scenario, {"first", "second", "third"});
    std::vector<std::string> files = FaultFiles(scenario);
    pop3::CheckResult result = Check(Fault(scenario));
    ASSERT_EQ(result.count, 3u);
    // Another client deletes the first message: the second is now number 1.
    std::filesystem::remove(servers_.FaultFolder(scenario) + "/" + files[0]);
    // The server's number 2 is now "third", but the last check listed "second" there. Sending the
    // caller's number unchanged would fetch, and below delete, the wrong message. Two of these
    // scenarios have no UIDL, so the message must also be found again without one.
    std::string text = Fetch(Fault(scenario), 2);
    EXPECT_NE(text.find("Body of second"), std::string::npos) << text;
    ASSERT_EQ(client_.Delete(Fault(scenario), 2), Failure::kNone);
    // One message is left on the server, so number 2 exists only in the remembered list, and no
    // new check has run to renumber it.
    EXPECT_EQ(FaultFiles(scenario), std::vector<std::string>{files[2]});
    // The caller's list lost line 2 too: its line 2 is now "third".
    EXPECT_NE(Fetch(Fault(scenario), 2).find("Body of third"), std::string::npos);
  }
}

TEST_F(EngineAgainstServers, DeleteOfAMessageNoLongerThereDeletesNothing) {
  MailboxBackup backup(servers_.FaultFolder("plain"));
  SetMessages("plain", {"first", "second"});
  std::vector<std::string> files = FaultFiles("plain");
  // This has to come before the first check of the account, since a check would give number 1 a
  // meaning.
  EXPECT_EQ(client_.Delete(Fault("plain"), 1), Failure::kNotChecked) << "no check, no idea which message";
  Check(Fault("plain"));
  std::filesystem::remove(servers_.FaultFolder("plain") + "/" + files[1]);
  std::size_t before = SessionCount("plain");
  // Number 2 was listed but its message has left the server, while number 3 was never listed. The
  // two cases give different failures.
  EXPECT_EQ(client_.Delete(Fault("plain"), 2), Failure::kMessageGone);
  EXPECT_EQ(client_.Delete(Fault("plain"), 3), Failure::kNotChecked);
  EXPECT_EQ(FaultFiles("plain"), std::vector<std::string>{files[0]});
  // The missing message must be noticed before any DELE goes out, because the number could belong
  // to another message by then.
  for (const FaultSession& session : SessionsAfter("plain", before)) EXPECT_EQ(session.Count("DELE"), 0);
}

// One row for each scenario: what a check must return, and whether message 1 can still be fetched.
// With "stall-in-uidl", for example, the check times out in UIDL, but a fetch by number gets
// through.
struct FaultCase {
  const char* scenario;
  Failure expected;
  bool readable;  // the fault lies past what reading one message needs
};

TEST_F(EngineAgainstServers, MisbehavingServersGiveAClearFailureAndDeleteNothing) {
  const FaultCase cases[] = {
      {"stall-greeting", Failure::kTimedOut, false},
      {"endless-line-stall", Failure::kTimedOut, false},
      {"stall-in-uidl", Failure::kTimedOut, true},
      {"endless-greeting", Failure::kProtocolError, false},
      {"drop-in-uidl", Failure::kConnectionLost, true},
      {"drop-in-top", Failure::kConnectionLost, true},
      {"stat-negative", Failure::kProtocolError, true},
      {"stat-absurd", Failure::kProtocolError, true},
      {"stat-garbage", Failure::kProtocolError, true},
      {"stat-mismatch", Failure::kProtocolError, true},
      {"in-use", Failure::kMailboxInUse, false},
      {"locked-no-code", Failure::kMailboxInUse, false},
      {"login-delay", Failure::kLoginDelay, false},
      {"sys-temp", Failure::kServerBusy, false},
      {"stls-refused", Failure::kStartTlsRefused, false},
      {"stls-inject", Failure::kProtocolError, false},
      // This build has no TLS: going on in the clear is not an option.
      {"stls-good", Failure::kTlsUnavailable, false},
  };
  for (const FaultCase& c : cases) {
    SCOPED_TRACE(c.scenario);
    // Counted before any call, so that a message deleted by any of the three calls below would
    // show.
    std::size_t files = servers_.FaultMessageCount(c.scenario);
    std::size_t before = SessionCount(c.scenario);
    pop3::CheckResult checked;
    EXPECT_EQ(impatientClient_.Check(Fault(c.scenario), 32000, checked), c.expected);
    pop3::FetchResult fetched;
    // The result is first reduced to success or not and then compared with the row. A false row
    // therefore accepts any failure, and a true row shows that a fetch needs no successful check,
    // unlike the delete that follows.
    EXPECT_EQ(impatientClient_.Fetch(Fault(c.scenario), 1, fetched) == Failure::kNone, c.readable);
    // No check has succeeded, so no number stands for a known message.
    EXPECT_EQ(impatientClient_.Delete(Fault(c.scenario), 1), Failure::kNotChecked);
    EXPECT_EQ(servers_.FaultMessageCount(c.scenario), files);
    for (const FaultSession& session : SessionsAfter(c.scenario, before)) {
      EXPECT_EQ(session.Count("DELE"), 0);
      // rfind with position 0 matches only at the start, so this is a prefix test for the three
      // "stls" rows. In those the engine must stop before it sends even the user name.
      if (std::string(c.scenario).rfind("stls", 0) == 0) {
        EXPECT_EQ(session.Count("USER") + session.Count("PASS"), 0) << "credentials sent in the clear";
      }
    }
  }
}

TEST_F(EngineAgainstServers, DroppedRetrFailsTheFetch) {
  pop3::FetchResult fetched;
  // A connection lost inside RETR is a failure and not a short text, unlike the long message
  // above, which comes back as a success with its cut flag set.
  EXPECT_EQ(client_.Fetch(Fault("drop-in-retr"), 1, fetched), Failure::kConnectionLost);
  EXPECT_EQ(Check(Fault("drop-in-retr")).count, 3u) << "TOP still works there";
}

TEST_F(EngineAgainstServers, WrongPasswordAndNobodyListening) {
  // Each account is a fresh copy of a working one with a single field spoiled, so the failure can
  // only come from that field.
  pop3::Account wrong = Fault("plain");
  wrong.password = "not it";
  Check(wrong, Failure::kLoginRejected);
  pop3::Account apopWrong = Apop("ann");
  apopWrong.password = "not it";
  Check(apopWrong, Failure::kLoginRejected);
  pop3::Account closed = Fault("plain");
  closed.port = 1;  // nobody listens there
  Check(closed, Failure::kUnreachable);
  pop3::Account unknownHost = Fault("plain");
  // The top-level name "invalid" is reserved and never resolves. A failed name lookup gives the
  // same failure as a port where nobody listens.
  unknownHost.host = "no-such-host.invalid";
  Check(unknownHost, Failure::kUnreachable);
}

TEST_F(EngineAgainstServers, DovecotWithApop) {
  std::string log = servers_.Path("dovecot_apop_log");
  // The log also holds earlier sessions. Remembering its length lets the searches below read only
  // what this test added.
  std::size_t logBefore = test_servers::Servers::ReadFile(log).size();
  pop3::CheckResult result = Check(Apop("ann"));
  EXPECT_EQ(result.count, 3u);
  EXPECT_EQ(result.lines, kPlainLines);
  std::string text = Fetch(Apop("ann"), 2);
  EXPECT_NE(text.find("Quarterly report"), std::string::npos) << text;
  EXPECT_NE(text.find("The numbers are in."), std::string::npos) << text;
  EXPECT_NE(text.find("report.pdf"), std::string::npos) << text;
  std::string newLog = test_servers::Servers::ReadFile(log).substr(logBefore);
  EXPECT_NE(newLog.find("user=<ann>, method=APOP"), std::string::npos) << newLog;
  // Dovecot logs a USER and PASS login as PLAIN. Finding none shows that neither the check nor the
  // fetch fell back to sending the password itself.
  EXPECT_EQ(newLog.find("method=PLAIN"), std::string::npos) << newLog;
}

TEST_F(EngineAgainstServers, DovecotOfferingStlsIsNotLoggedIntoInTheClear) {
  std::string log = servers_.Path("dovecot_log");
  std::size_t logBefore = test_servers::Servers::ReadFile(log).size();
  pop3::Account ann{servers_.Get("dovecot_host"), "ann", Password("ann"), servers_.Port("dovecot_port")};
  Check(ann, Failure::kTlsUnavailable);
  // Dovecot writes "Login:" for a login that succeeded, so none may appear after the mark.
  EXPECT_EQ(test_servers::Servers::ReadFile(log).substr(logBefore).find("Login:"), std::string::npos);
}

TEST_F(EngineAgainstServers, LargeMailboxGivesAsManyWholeLinesAsFitAndIsCheapWhenUnchanged) {
  // Port serves here to read a plain number from the server settings: how many messages the
  // mailbox holds.
  const std::uint32_t count = static_cast<std::uint32_t>(servers_.Port("large_count"));
  std::string log = servers_.Path("dovecot_apop_log");
  pop3::CheckResult small = Check(Apop("large"), Failure::kNone, 32000);
  // The count covers the whole mailbox, even though the lines stop where the 32000 bytes are used
  // up.
  ASSERT_EQ(small.count, count);
  std::size_t used = 0;
  // Each line also needs one byte for its terminator in the caller's buffer.
  for (const std::string& line : small.lines) used += line.size() + 1;
  EXPECT_LE(used, 32000u);
  ASSERT_LT(small.lines.size(), count);
  // The slack is one byte for each line and 40 more. With 1000 lines, for instance, more than
  // 30960 bytes would have to be used.
  EXPECT_GT(used + small.lines.size() + 40, 32000u) << "the buffer is filled";
  EXPECT_EQ(small.lines[0], "Sender 1 - Message number 1");

  // A budget of 1048576 bytes has room for every line, so this check also fills the memory for the
  // warm one below.
  pop3::CheckResult all = Check(Apop("large"), Failure::kNone, 1 << 20);
  ASSERT_EQ(all.lines.size(), count);
  for (std::uint32_t i = 0; i < count; i += 97) {
    EXPECT_EQ(all.lines[i], "Sender " + std::to_string(i + 1) + " - Message number " + std::to_string(i + 1));
  }
  // The mark must be taken after the sessions above are fully logged, or their TOP counts would
  // land in the part read below.
  std::size_t logBefore = SettledLog(log, "large").size();
  pop3::CheckResult warm = Check(Apop("large"), Failure::kNone, 1 << 20);
  EXPECT_EQ(warm.lines, all.lines);
  auto tops = maillib_test::DovecotTopCounts(SettledLog(log, "large").substr(logBefore), "large");
  // The one zero means a single session without any TOP. An empty list, with nothing logged, would
  // fail as well.
  EXPECT_EQ(tops, std::vector<int>{0});
}

TEST_F(EngineAgainstServers, TrickyHeadersGiveBestEffortLines) {
  pop3::CheckResult result = Check(Apop("tricky"));
  ASSERT_EQ(result.count, 10u);
  ASSERT_EQ(result.lines.size(), 10u);
  for (const std::string& line : result.lines) {
    EXPECT_FALSE(line.empty());
    EXPECT_LE(line.size(), 1123u);
    // Without the cast a signed char would make 0xF6 negative (-10), and accented letters would
    // fail as control characters.
    for (char c : line) EXPECT_GE(static_cast<unsigned char>(c), 0x20) << line;
  }
  // Windows-1252 stands in for the ANSI code page in this build.
  EXPECT_EQ(result.lines[0],
            "J\xF6rg M\xFCller - Gr\xFC\xDF"
            "e aus K\xF6ln");
  // In Windows-1252 the byte 0x80 is the euro sign.
  EXPECT_EQ(result.lines[2], "Caf\xE9 Owner - Price \x80 5");
  EXPECT_EQ(result.lines[3].find("Tokyo - "), 0u);
  // Characters that the code page lacks become question marks, while the sender's name stays
  // readable.
  EXPECT_NE(result.lines[3].find("?"), std::string::npos);
  EXPECT_EQ(result.lines[6].size(), 1123u);
  EXPECT_NE(result.lines[8].find("wide header"), std::string::npos);
  EXPECT_NE(result.lines[9].find("no body at all"), std::string::npos);
}

TEST_F(EngineAgainstServers, ConcurrentCallsShareTheMemorySafely) {
  // Taken before the threads start, so that every later check of "ann" has a fixed result to
  // match.
  pop3::CheckResult reference = Check(Apop("ann"));
  std::vector<std::thread> threads;
  // Each thread writes only its own element, so no lock is needed. A vector of bool would pack
  // neighbours into shared bytes and make that a data race.
  std::vector<int> failures(8, 0);
  for (int t = 0; t < 8; ++t) {
    // The thread number is captured by value because the loop goes on changing it. The references
    // stay valid because every thread is joined before the test ends.
    threads.emplace_back([&, t] {
      maillib_test::PosixConnector connector(std::chrono::seconds(10));
      // Each thread has its own connector and client and shares only the memory, so that is where
      // the calls meet.
      pop3::MailClient client(connector, memory_, std::chrono::seconds(60));
      for (int round = 0; round < 3; ++round) {
        // Threads 0 and 4 check "ann", 2 and 6 check "large", and the odd ones fetch from "ann".
        // Calls therefore overlap both on one account and across two.
        if (t % 2 == 0) {
          pop3::CheckResult result;
          if (client.Check(Apop(t % 4 == 0 ? "ann" : "large"), 32000, result) != Failure::kNone) ++failures[t];
          if (t % 4 == 0 && result.lines != reference.lines) ++failures[t];
        } else {
          pop3::FetchResult fetched;
          // The rounds fetch messages 1, 2 and 3 in turn.
          if (client.Fetch(Apop("ann"), 1 + round, fetched) != Failure::kNone || fetched.text.empty()) ++failures[t];
        }
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(failures, std::vector<int>(8, 0));
}

}  // namespace
