// Fetching and deleting by identity against the fault server (with UIDL, without, and with neither
// UIDL nor TOP): the identity found afresh on the server, never a message number that may have moved.
#include <set>

#include "engine_servers_fixture.h"

namespace {

using maillib_test::EngineAgainstServers;
using maillib_test::FaultSession;
using maillib_test::MailboxBackup;
using pop3::Failure;

const char* const kScenarios[] = {"plain", "no-uidl", "bare"};

class IdentityAgainstServers : public EngineAgainstServers {
 protected:
  // The ASSERT macros need a function that returns nothing, so a wrong result is recorded with
  // EXPECT and the text is returned all the same.
  std::string FetchById(const std::string& scenario, const std::string& id, Failure expected = Failure::kNone) {
    pop3::FetchResult result;
    EXPECT_EQ(client_.FetchById(Fault(scenario), id, result), expected) << id;
    return result.text;
  }
  void WriteFaultFile(const std::string& scenario, const std::string& name, const std::string& content) const {
    // The temporary stream closes at the end of the statement, so the server never sees a
    // half-written message.
    std::ofstream(servers_.FaultFolder(scenario) + "/" + name, std::ios::binary) << content;
  }
  void RemoveFaultFile(const std::string& scenario, const std::string& name) const {
    std::filesystem::remove(servers_.FaultFolder(scenario) + "/" + name);
  }
  // Adds up the DELE commands of all sessions after the first `skip`, a count the caller takes
  // beforehand with SessionCount.
  int DeletesAfter(const std::string& scenario, std::size_t skip) const {
    int deletes = 0;
    for (const FaultSession& session : SessionsAfter(scenario, skip)) deletes += session.Count("DELE");
    return deletes;
  }
};

TEST_F(IdentityAgainstServers, EachLineHasTheIdentityOfItsMessage) {
  for (const char* scenario : kScenarios) {
    SCOPED_TRACE(scenario);
    MailboxBackup backup(servers_.FaultFolder(scenario));
    SetMessages(scenario, {"first", "second"});
    // A UIDL far longer than RFC 1939 allows still gets an identity of bounded size.
    const std::string longName(100, 'u');
    WriteFaultFile(scenario, longName + ".eml",
                   test_servers::SimpleMessage("Tester <t@example.org>", "third", "Body of third\r\n"));
    std::vector<std::string> files = FaultFiles(scenario);
    pop3::CheckResult result = Check(Fault(scenario));
    ASSERT_EQ(result.lines.size(), 3u);
    ASSERT_EQ(result.ids.size(), result.lines.size());
    EXPECT_EQ(std::set<std::string>(result.ids.begin(), result.ids.end()).size(), 3u) << "identities are distinct";
    for (const std::string& id : result.ids) {
      EXPECT_FALSE(id.empty());
      EXPECT_LE(id.size(), 70u) << id;
    }
    if (std::string(scenario) == "plain") {
      // This server's UIDL is the file name up to its first dot. The 100 letters of the third
      // exceed the limit of 70, so its identity takes the "uidl " form instead. A UIDL cannot
      // contain a space, so the two forms cannot be confused.
      EXPECT_EQ(result.ids[0], files[0].substr(0, files[0].find('.'))) << "the UIDL itself";
      EXPECT_EQ(result.ids[2].rfind("uidl ", 0), 0u) << result.ids[2];
    } else {
      for (const std::string& id : result.ids) EXPECT_EQ(id.rfind("headers ", 0), 0u) << id;
    }
    for (std::size_t i = 0; i < 3; ++i) {
      // Each body repeats its subject, the part of the line after " - " (three characters).
      // Fetching by identity and finding that subject proves that line and identity belong to the
      // same message.
      std::string subject = result.lines[i].substr(result.lines[i].find(" - ") + 3);
      EXPECT_NE(FetchById(scenario, result.ids[i]).find("Body of " + subject), std::string::npos);
    }
    // Only the lines that fit get identities.
    pop3::CheckResult small = Check(Fault(scenario), Failure::kNone, 20);
    EXPECT_EQ(small.lines.size(), 1u);
    // The identities must be cut together with the lines, and the one that stays must not depend
    // on the budget.
    EXPECT_EQ(small.ids, std::vector<std::string>{result.ids[0]});
  }
}

TEST_F(IdentityAgainstServers, DeleteRemovesExactlyTheChosenMessageAfterOthersChangedTheMailbox) {
  for (const char* scenario : kScenarios) {
    SCOPED_TRACE(scenario);
    MailboxBackup backup(servers_.FaultFolder(scenario));
    SetMessages(scenario, {"first", "second", "third", "fourth"});
    std::vector<std::string> files = FaultFiles(scenario);
    pop3::CheckResult shown = Check(Fault(scenario));
    ASSERT_EQ(shown.ids.size(), 4u);
    // Another mail client deletes the first two; a second instance checks the changed mailbox, so the
    // library's own idea of what number 3 is changes as well.
    RemoveFaultFile(scenario, files[0]);
    RemoveFaultFile(scenario, files[1]);
    // The library now numbers "third" 1 and "fourth" 2, while the identities in `shown` still come
    // from the list of four.
    ASSERT_EQ(Check(Fault(scenario)).count, 2u);

    EXPECT_NE(FetchById(scenario, shown.ids[2]).find("Body of third"), std::string::npos);
    std::size_t before = SessionCount(scenario);
    EXPECT_EQ(client_.DeleteById(Fault(scenario), shown.ids[2]), Failure::kNone);
    EXPECT_EQ(FaultFiles(scenario), std::vector<std::string>{files[3]});
    // One DELE and no more. The file comparison above shows that it hit "third" and left "fourth"
    // alone.
    EXPECT_EQ(DeletesAfter(scenario, before), 1);

    // The ones already gone: nothing is deleted, and reading says so too.
    before = SessionCount(scenario);
    // Identity 0 was removed by the other client and identity 2 by the call above. Both must be
    // searched for and missed, with no DELE sent to whatever holds their old numbers now.
    EXPECT_EQ(client_.DeleteById(Fault(scenario), shown.ids[0]), Failure::kMessageGone);
    EXPECT_EQ(client_.DeleteById(Fault(scenario), shown.ids[2]), Failure::kMessageGone) << "deleted twice";
    FetchById(scenario, shown.ids[1], Failure::kMessageGone);
    EXPECT_EQ(FaultFiles(scenario), std::vector<std::string>{files[3]});
    EXPECT_EQ(DeletesAfter(scenario, before), 0);
  }
}

TEST_F(IdentityAgainstServers, NothingIsDeletedForAnIdentityThatIsNotUnique) {
  // One text serves both pairs, so nothing in the headers can tell the twins apart.
  const std::string twin = test_servers::SimpleMessage("Twin <twin@example.org>", "same", "Same body\r\n");
  // Without UIDL two byte-identical messages have the same headers.
  MailboxBackup noUidl(servers_.FaultFolder("no-uidl"));
  SetMessages("no-uidl", {"other"});
  WriteFaultFile("no-uidl", "t1.eml", twin);
  WriteFaultFile("no-uidl", "t2.eml", twin);
  // With UIDL, a server that gives two messages the same one (the name up to the dot).
  MailboxBackup plain(servers_.FaultFolder("plain"));
  SetMessages("plain", {"other"});
  // Both names are "dup" up to the first dot, which gives the two messages one UIDL.
  WriteFaultFile("plain", "dup.1.eml", twin);
  WriteFaultFile("plain", "dup.2.eml", twin);

  pop3::CheckResult headers = Check(Fault("no-uidl"));
  ASSERT_EQ(headers.ids.size(), 3u);
  // Header twins keep their shared identity, and the clash is found only when it is used. With a
  // repeated UIDL the check itself already leaves the identity empty.
  EXPECT_EQ(headers.ids[1], headers.ids[2]);
  pop3::CheckResult uids = Check(Fault("plain"));
  ASSERT_EQ(uids.ids.size(), 3u);
  // "dup.1" and "dup.2" sort first: lines that cannot be told apart get no identity.
  EXPECT_EQ(uids.ids, (std::vector<std::string>{"", "", uids.ids[2]}));
  EXPECT_FALSE(uids.ids[2].empty());

  // The check gave no identity for the "plain" twins, so "dup" is written out by hand. A caller
  // could still hold it from a time when only one message had that UIDL.
  for (const auto& [scenario, id] :
       {std::pair<std::string, std::string>{"no-uidl", headers.ids[1]}, {"plain", "dup"}}) {
    SCOPED_TRACE(scenario);
    std::size_t files = servers_.FaultMessageCount(scenario);
    std::size_t before = SessionCount(scenario);
    EXPECT_EQ(client_.DeleteById(Fault(scenario), id), Failure::kMessageNotUnique);
    FetchById(scenario, id, Failure::kMessageNotUnique);
    EXPECT_EQ(servers_.FaultMessageCount(scenario), files);
    EXPECT_EQ(DeletesAfter(scenario, before), 0);
  }
}

TEST_F(IdentityAgainstServers, IdentitiesNoCheckHandsOutReachNoServer) {
  // A valid text is a UIDL without spaces, or a prefix followed by 32 lower-case hex digits. The
  // entries break this by being empty, having a space, being too short, using capitals, having 33
  // digits, and holding control characters.
  const char* const texts[] = {"",
                               "two words",
                               "headers 0123",
                               "headers 0123456789ABCDEF0123456789ABCDEF",
                               "uidl 0123456789abcdef0123456789abcdef0",
                               "\x01\x02"};
  int connections = connector_.Connections();
  for (const char* text : texts) {
    SCOPED_TRACE(text);
    EXPECT_EQ(client_.DeleteById(Fault("plain"), text), Failure::kNoIdentity);
    FetchById("plain", text, Failure::kNoIdentity);
  }
  // One character more than the 70 a UIDL may have.
  EXPECT_EQ(client_.DeleteById(Fault("plain"), std::string(71, 'x')), Failure::kNoIdentity);
  EXPECT_EQ(connector_.Connections(), connections);
}

TEST_F(IdentityAgainstServers, DeleteSucceedsOnlyWhenTheServerConfirmsTheQuit) {
  MailboxBackup backup(servers_.FaultFolder("quit-refused"));
  SetMessages("quit-refused", {"first", "second"});
  pop3::CheckResult shown = Check(Fault("quit-refused"));
  ASSERT_EQ(shown.ids.size(), 2u);
  // POP3 removes messages only at QUIT; DELE just marks them. When the server refuses QUIT, the
  // accepted DELE has changed nothing, so reporting success would be wrong and both files must
  // still be there.
  EXPECT_EQ(client_.DeleteById(Fault("quit-refused"), shown.ids[0]), Failure::kCommandRefused);
  EXPECT_EQ(servers_.FaultMessageCount("quit-refused"), 2u);
}

}  // namespace
