// A check's worker loop and the state it shares with the user-interface thread, exercised by real
// threads: the worker runs the docklet's own loop (RunChecks, as the Windows session runs it) with a
// scripted mail call in place of the mail library. The native build runs this under ThreadSanitizer
// and AddressSanitizer.
#include <gtest/gtest.h>

#include <atomic>
#include <new>
#include <cstring>
#include <string>
#include <thread>

#include "check_rules.h"
#include "check_worker.h"

namespace {

constexpr int32_t kLinesSize = 256;
constexpr int32_t kIdsSize = 64;

std::vector<AccountQuery> Queries(int count) {
  std::vector<AccountQuery> queries;
  for (int i = 0; i < count; ++i)
    queries.push_back({static_cast<uint32_t>(i + 1), "host" + std::to_string(i), "user", "secret", 110});
  return queries;
}

// The mail library's part, scripted: every third account fails with a reason line, the others have
// accountId * 10 messages and one display line naming the host, with its identity; account 7 fills the
// whole buffers.
int32_t ScriptedCheck(const AccountQuery& query, char* lines, int32_t linesSize, char* ids, int32_t idsSize) {
  std::this_thread::yield();
  std::strncpy(ids, ("id-" + query.host).c_str(), static_cast<std::size_t>(idsSize));
  if (query.accountId == 7) {
    std::memset(lines, 'x', static_cast<std::size_t>(linesSize));
    std::memset(ids, 'i', static_cast<std::size_t>(idsSize));
    return 1;
  }
  const std::string line = (query.accountId % 3 == 0 ? "no answer from " : "mail on ") + query.host;
  std::strncpy(lines, line.c_str(), static_cast<std::size_t>(linesSize));
  return query.accountId % 3 == 0 ? kNoAnswer : static_cast<int32_t>(query.accountId * 10);
}

// The worker thread's body: the docklet's loop, then letting go of the exchange as the session does.
void Work(CheckExchange* exchange, std::atomic<int>* announcements, int failFromAnnouncement) {
  RunChecks(
      *exchange, ScriptedCheck, [=] { return announcements->fetch_add(1) + 1 < failFromAnnouncement; }, kLinesSize,
      kIdsSize);
  exchange->ReleaseReference();
}

}  // namespace

TEST(CheckWorker, EveryAnswerArrivesInOrderBeforeTheEnd) {
  for (int round = 0; round < 50; ++round) {
    auto* exchange = new CheckExchange(Queries(20));
    std::atomic<int> announcements{0};
    std::thread worker(Work, exchange, &announcements, INT32_MAX);
    std::vector<AccountAnswer> seen;
    for (bool finished = false; !finished;)
      for (AccountAnswer& answer : exchange->TakeAnswers(finished)) seen.push_back(std::move(answer));
    worker.join();
    ASSERT_EQ(seen.size(), 20u);
    for (uint32_t i = 0; i < 20; ++i) {
      const AccountAnswer& answer = seen[i];
      EXPECT_EQ(answer.accountId, i + 1);
      ASSERT_EQ(answer.lines.size(), static_cast<std::size_t>(kLinesSize));
      EXPECT_EQ(answer.lines.back(), '\0') << "every answer's lines end inside the buffer";
      ASSERT_EQ(answer.ids.size(), static_cast<std::size_t>(kIdsSize));
      EXPECT_EQ(answer.ids.back(), '\0') << "and so do its identities";
      if (answer.accountId == 7) continue;
      const std::string host = "host" + std::to_string(i);
      if (answer.accountId % 3 == 0) {
        EXPECT_EQ(answer.result, kNoAnswer);
        EXPECT_EQ(std::string(answer.lines.data()), "no answer from " + host);
      } else {
        EXPECT_EQ(answer.result, static_cast<int32_t>(answer.accountId * 10));
        EXPECT_EQ(std::string(answer.lines.data()), "mail on " + host);
        EXPECT_EQ(std::string(answer.ids.data()), "id-" + host);
      }
    }
    EXPECT_EQ(announcements.load(), 21) << "one wake-up per answer and one for the end";
    exchange->ReleaseReference();
  }
}

TEST(CheckWorker, TheInstanceMayLetGoWhileTheWorkerRuns) {
  for (int round = 0; round < 200; ++round) {
    auto* exchange = new CheckExchange(Queries(50));
    std::atomic<int> announcements{0};
    std::thread worker(Work, exchange, &announcements, INT32_MAX);
    bool finished = false;
    if (round % 2) exchange->TakeAnswers(finished);
    exchange->MarkAbandoned();
    // At most the one wake-up already on its way when the instance let go follows.
    const int announcedBefore = announcements.load();
    exchange->ReleaseReference();  // the worker may now be the last one out
    worker.join();
    EXPECT_LE(announcements.load(), announcedBefore + 1) << "wake-ups after the instance let go";
  }
}

// A mail call that throws (out of memory while copying an answer, say) ends the check there, and
// nothing leaves the worker's thread.
TEST(CheckWorker, AnExceptionInsideEndsTheCheck) {
  CheckExchange* exchange = new CheckExchange(Queries(10));
  std::atomic<int> announcements{0};
  std::thread worker([&] {
    RunChecks(
        *exchange,
        [](const AccountQuery& query, char* lines, int32_t linesSize, char* ids, int32_t idsSize) -> int32_t {
          if (query.accountId == 4) throw std::bad_alloc();
          return ScriptedCheck(query, lines, linesSize, ids, idsSize);
        },
        [&] {
          ++announcements;
          return true;
        },
        kLinesSize, kIdsSize);
    exchange->ReleaseReference();
  });
  worker.join();
  bool finished = false;
  const std::vector<AccountAnswer> answers = exchange->TakeAnswers(finished);
  EXPECT_TRUE(finished);
  EXPECT_EQ(answers.size(), 3u);
  EXPECT_EQ(announcements.load(), 4) << "the three answers and the end";
  exchange->ReleaseReference();
}

// A wake-up that can't be sent ends the check there: the remaining accounts are not asked, and the end
// is queued so that the user-interface thread finds the check over on its own.
TEST(CheckWorker, AFailedWakeUpEndsTheCheck) {
  auto* exchange = new CheckExchange(Queries(10));
  std::atomic<int> announcements{0};
  std::thread worker(Work, exchange, &announcements, 3);
  worker.join();
  bool finished = false;
  const std::vector<AccountAnswer> answers = exchange->TakeAnswers(finished);
  EXPECT_TRUE(finished);
  ASSERT_EQ(answers.size(), 3u);
  EXPECT_EQ(answers.back().accountId, 3u);
  exchange->ReleaseReference();
}
