// The IDLE machine and the framer on their own: scripted server responses and a clock the test
// moves, so that every quirk and every timer shows without a server or a wait.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "backoff.h"
#include "idle_framer.h"
#include "idle_protocol.h"

namespace {

using imap::IdleProtocol;
using imap::IdleStep;
using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// The bytes go in without their line ending, the form in which the framer hands a response over. A
// parse that fails is recorded against the test, but the response is still returned as it was
// left.
imap::Response Parsed(const std::string& bytes) {
  imap::Response response;
  EXPECT_TRUE(imap::ParseResponse(bytes, response)) << bytes;
  return response;
}

// Each test gets a machine of its own that renews after 9 s and waits 3 s for an answer. Time
// stands still unless After moves it: Say hands its response over at the present now_, so a row of
// Say calls all happens in the same instant.
class Idle : public ::testing::Test {
 protected:
  Idle() : protocol_(Timing()) {}
  static imap::IdleTiming Timing() {
    imap::IdleTiming timing;
    timing.renewal = milliseconds(9000);
    timing.answerDeadline = milliseconds(3000);
    return timing;
  }
  IdleStep Say(const std::string& bytes) { return protocol_.OnResponse(Parsed(bytes), now_); }
  IdleStep After(milliseconds elapsed) {
    now_ += elapsed;
    return protocol_.OnTime(now_);
  }

  Clock::time_point now_ = Clock::now();
  IdleProtocol protocol_;
};

TEST_F(Idle, IdlesMarksChangesAndRenewsBeforeTheServerWould) {
  EXPECT_EQ(protocol_.Start(now_).send, "I1 IDLE\r\n");
  IdleStep began = Say("+ idling");
  EXPECT_TRUE(began.began);
  EXPECT_TRUE(protocol_.Idling());
  for (const char* change : {"* 4 EXISTS", "* 2 EXPUNGE", "* 3 FETCH (FLAGS (\\Seen))", "* VANISHED 7:9"}) {
    EXPECT_TRUE(Say(change).changed) << change;
  }
  // Untagged responses that don't touch the mailbox's messages: the keepalive, RECENT and FLAGS
  // must neither count as a change nor end anything.
  for (const char* quiet : {"* OK Still here", "* 4 RECENT", "* FLAGS (\\Seen)"}) {
    IdleStep step = Say(quiet);
    EXPECT_FALSE(step.changed) << quiet;
    EXPECT_EQ(step.end, IdleStep::End::kNone) << quiet;
  }
  // The renewal is due at 9000 ms exactly, not past it: 8999 sends nothing and one more
  // millisecond sends DONE. Start and the continuation share one instant here, so the test doesn't
  // tell from which of the two the machine counts.
  EXPECT_TRUE(After(milliseconds(8999)).send.empty());
  EXPECT_EQ(After(milliseconds(1)).send, "DONE\r\n");
  // Changes between DONE and its answer count, and the answer starts IDLE again.
  EXPECT_TRUE(Say("* 5 EXISTS").changed);
  // The answer carries the tag of the IDLE it ends, and the next IDLE takes a new one: I1, then
  // I2.
  IdleStep again = Say("I1 OK Idle completed");
  EXPECT_EQ(again.send, "I2 IDLE\r\n");
  EXPECT_FALSE(Say("+ idling").began);  // began once per connection
}

TEST_F(Idle, ChangeBeforeTheContinuationCounts) {
  protocol_.Start(now_);
  EXPECT_TRUE(Say("* 3 EXISTS").changed);
  EXPECT_TRUE(Say("+ idling").began);
}

TEST_F(Idle, ServerEndingIdleByItselfStartsItAgain) {
  protocol_.Start(now_);
  Say("+ idling");
  // No DONE was sent, yet an OK to a running IDLE is no failure. Idling stays false from here
  // until the server continues the new command.
  EXPECT_EQ(Say("I1 OK IDLE terminated").send, "I2 IDLE\r\n");
  EXPECT_FALSE(protocol_.Idling());
  Say("+ idling");
  EXPECT_TRUE(protocol_.Idling());
}

TEST_F(Idle, RefusedIdleMeansNotAvailable) {
  // A fresh machine for each answer, since all three are tagged I1 and so must answer a first
  // IDLE. The last shows that even an OK is a refusal when no continuation came before it; after
  // "+ idling" the same OK would start IDLE again.
  for (const char* answer : {"I1 NO [CANNOT] not here", "I1 BAD unknown command", "I1 OK done already"}) {
    IdleProtocol protocol(Timing());
    protocol.Start(now_);
    IdleStep step = protocol.OnResponse(Parsed(answer), now_);
    EXPECT_EQ(step.end, IdleStep::End::kNotAvailable) << answer;
    EXPECT_FALSE(step.reason.empty());
  }
}

TEST_F(Idle, DeadConnections) {
  // `wait` is how far the clock may be walked on after the responses; zero means that the last
  // response alone must end the connection.
  struct Case {
    const char* what;
    std::vector<std::string> responses;
    milliseconds wait;
    pop3::Failure failure;
  };
  // A NO after the continuation is a dead connection, where the same NO in place of one means that
  // IDLE is not available.
  const std::vector<Case> cases = {
      {"BYE while idling", {"+ idling", "* BYE shutting down"}, milliseconds(0), pop3::Failure::kConnectionLost},
      {"IDLE never answered", {}, milliseconds(3000), pop3::Failure::kTimedOut},
      {"DONE never answered", {"+ idling"}, milliseconds(9000 + 3000), pop3::Failure::kTimedOut},
      {"IDLE ended with NO", {"+ idling", "I1 NO too long"}, milliseconds(0), pop3::Failure::kCommandRefused},
      {"a tag never sent", {"+ idling", "X7 OK what"}, milliseconds(0), pop3::Failure::kProtocolError},
      {"a second continuation", {"+ idling", "+ again"}, milliseconds(0), pop3::Failure::kProtocolError},
  };
  for (const Case& c : cases) {
    IdleProtocol protocol(Timing());
    Clock::time_point now = now_;
    protocol.Start(now);
    IdleStep last;
    for (const std::string& response : c.responses) last = protocol.OnResponse(Parsed(response), now);
    if (c.wait.count()) {
      // The renewal first, then its deadline.
      for (milliseconds step = milliseconds(0); step < c.wait && last.end == IdleStep::End::kNone;
           step += milliseconds(500)) {
        now += milliseconds(500);
        last = protocol.OnTime(now);
      }
    }
    EXPECT_EQ(last.end, IdleStep::End::kDead) << c.what;
    EXPECT_EQ(last.failure, c.failure) << c.what;
    EXPECT_TRUE(last.send.empty()) << c.what;
  }
}

TEST_F(Idle, RenewNowProbesOnlyARunningIdle) {
  // Nothing to probe before Start, nor while IDLE still waits for its continuation: DONE may only
  // follow "+ idling".
  EXPECT_TRUE(protocol_.RenewNow(now_).send.empty());
  protocol_.Start(now_);
  EXPECT_TRUE(protocol_.RenewNow(now_).send.empty());
  Say("+ idling");
  EXPECT_EQ(protocol_.RenewNow(now_).send, "DONE\r\n");
  // The answer deadline runs from the early DONE, so the connection is dead after 3000 ms, well
  // before the regular renewal at 9000.
  EXPECT_EQ(After(milliseconds(3000)).end, IdleStep::End::kDead);
}

TEST(IdleFramer, WholeResponsesHoweverTheBytesCome) {
  // The literal's five bytes are "a\r\nbc", so the line end inside it must not end the response.
  // That response itself ends in a bare LF, which the framer takes as well as CRLF.
  const std::string bytes = "* 3 EXISTS\r\n* 1 FETCH (X {5}\r\na\r\nbc FLAGS ())\n+ idling\r\n";
  const std::vector<std::string> expected = {"* 3 EXISTS", "* 1 FETCH (X {5}\r\na\r\nbc FLAGS ())", "+ idling"};
  // One byte at a time cuts between CR and LF and inside "{5}"; 100 is more than the whole input
  // and brings all three responses in one read.
  for (std::size_t chunk : {1u, 2u, 7u, 100u}) {
    imap::IdleFramer framer;
    std::vector<std::string> got;
    for (std::size_t at = 0; at < bytes.size(); at += chunk) {
      framer.Append(std::string_view(bytes).substr(at, chunk));
      std::string response;
      bool broken = false;
      while (framer.Next(response, broken)) got.push_back(response);
      ASSERT_FALSE(broken);
    }
    EXPECT_EQ(got, expected) << "chunk " << chunk;
  }
}

TEST(IdleFramer, EndlessLinesAndAbsurdLiteralsAreBroken) {
  // The first is one byte over the limit with no line end in sight. The second is broken by the
  // size it announces, before a byte of the literal has come.
  for (const std::string& bytes :
       {std::string(imap::kMostIdleResponse + 1, 'a'), std::string("* 1 FETCH {99999999}\r\n")}) {
    imap::IdleFramer framer;
    framer.Append(bytes);
    std::string response;
    bool broken = false;
    EXPECT_FALSE(framer.Next(response, broken));
    EXPECT_TRUE(broken);
  }
}

TEST(WatchBackoff, DoublesToTheLongestWithJitter) {
  watch::Backoff backoff(milliseconds(1000), milliseconds(300000), 7);
  // 1000 doubled eight times is 256000; the ninth doubling would give 512000 and is held at
  // 300000.
  const long long middles[] = {1000, 2000, 4000, 8000, 16000, 32000, 64000, 128000, 256000, 300000, 300000};
  for (int failures = 0; failures < 11; ++failures) {
    // Bounds of a fifth either way: 800 to 1200 for the first delay, 240000 to 360000 at the
    // longest, so jitter may go past the longest delay.
    const long long delay = backoff.Delay(failures).count();
    EXPECT_GE(delay, middles[failures] * 4 / 5) << failures;
    EXPECT_LE(delay, middles[failures] * 6 / 5) << failures;
  }
  // Not all the same: watches that died together come back apart.
  std::vector<long long> firsts;
  for (int i = 0; i < 20; ++i) firsts.push_back(backoff.Delay(0).count());
  EXPECT_NE(*std::min_element(firsts.begin(), firsts.end()), *std::max_element(firsts.begin(), firsts.end()));
}

}  // namespace

namespace {

// A connection logged in with a bearer token: the server's word that the token expired ends it as
// refused (a reconnect with that token is no use), whenever it comes; the same words on a password
// login, or other goodbyes and refusals, end it as before.
TEST(IdleWithToken, AnExpiredTokenEndsTheConnectionAsRefused) {
  struct Case {
    const char* name;
    bool tokenLogin;
    bool idling;  // the server's words come once IDLE runs (else in answer to IDLE)
    const char* server;
    IdleStep::End end;
    pop3::Failure failure;
  };
  using pop3::Failure;
  const Case cases[] = {
      {"a goodbye with the code", true, true, "* BYE [EXPIRED] Session expired", IdleStep::End::kDead,
       Failure::kTokenRefused},
      {"a goodbye that says it in words", true, true, "* BYE Session invalidated - AccessTokenExpired",
       IdleStep::End::kDead, Failure::kTokenRefused},
      {"a NO to IDLE that says it", true, false, "I1 NO [EXPIRED] token expired", IdleStep::End::kDead,
       Failure::kTokenRefused},
      {"a NO to the renewal's IDLE that says it", true, true, "I2 NO Session invalidated - AccessTokenExpired",
       IdleStep::End::kDead, Failure::kTokenRefused},
      {"another goodbye of a token login: the connection is lost", true, true, "* BYE Server shutting down",
       IdleStep::End::kDead, Failure::kConnectionLost},
      {"another NO to IDLE of a token login: no IDLE here", true, false, "I1 NO not now", IdleStep::End::kNotAvailable,
       Failure::kNone},
      {"a password login is never refused by these words", false, true, "* BYE [EXPIRED] Session expired",
       IdleStep::End::kDead, Failure::kConnectionLost},
      {"nor is its IDLE", false, false, "I1 NO [EXPIRED] token expired", IdleStep::End::kNotAvailable, Failure::kNone},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    imap::IdleTiming timing;
    timing.renewal = milliseconds(9000);
    IdleProtocol protocol(timing, c.tokenLogin);
    Clock::time_point now = Clock::now();
    protocol.Start(now);
    if (c.idling) {
      ASSERT_TRUE(protocol.OnResponse(Parsed("+ idling"), now).began);
      // A NO tagged I2 needs a second IDLE to answer, so the first is taken through its renewal:
      // DONE at 9000 ms, OK to I1, then I2 goes out.
      if (std::string(c.server).rfind("I2 ", 0) == 0) {
        now += milliseconds(9000);
        ASSERT_EQ(protocol.OnTime(now).send, "DONE\r\n");
        ASSERT_EQ(protocol.OnResponse(Parsed("I1 OK done"), now).send, "I2 IDLE\r\n");
      }
    }
    const IdleStep step = protocol.OnResponse(Parsed(c.server), now);
    EXPECT_EQ(step.end, c.end);
    EXPECT_EQ(step.failure, c.failure);
    EXPECT_TRUE(step.send.empty());
  }
}

}  // namespace
