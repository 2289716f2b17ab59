// The state a check's worker shares with the user-interface thread, exercised by real threads (the
// native build runs this under ThreadSanitizer and AddressSanitizer).
#include <gtest/gtest.h>

#include <thread>

#include "check_exchange.h"

namespace {

std::vector<AccountQuery> Queries(int count) {
  std::vector<AccountQuery> queries;
  for (int i = 0; i < count; ++i) queries.push_back({static_cast<uint32_t>(i + 1), "host", "user", "secret", 110});
  return queries;
}

// The worker's loop, as the Windows session runs it, with the mail library's answer made up.
void Work(CheckExchange* exchange) {
  for (const AccountQuery& query : exchange->Queries()) {
    if (exchange->Abandoned()) break;
    exchange->PostAnswer({query.accountId, static_cast<int32_t>(query.accountId * 10), std::vector<char>(64, 'x')});
    std::this_thread::yield();
  }
  exchange->PostFinished();
  exchange->ReleaseReference();
}

}  // namespace

TEST(CheckExchange, EveryAnswerArrivesInOrderBeforeTheEnd) {
  for (int round = 0; round < 50; ++round) {
    auto* exchange = new CheckExchange(Queries(20));
    std::thread worker(Work, exchange);
    std::vector<uint32_t> seen;
    for (bool finished = false; !finished;) {
      for (const AccountAnswer& answer : exchange->TakeAnswers(finished)) {
        EXPECT_EQ(answer.result, static_cast<int32_t>(answer.accountId * 10));
        seen.push_back(answer.accountId);
      }
    }
    worker.join();
    ASSERT_EQ(seen.size(), 20u);
    for (uint32_t i = 0; i < 20; ++i) EXPECT_EQ(seen[i], i + 1);
    exchange->ReleaseReference();
  }
}

TEST(CheckExchange, TheInstanceMayLetGoWhileTheWorkerRuns) {
  for (int round = 0; round < 200; ++round) {
    auto* exchange = new CheckExchange(Queries(50));
    std::thread worker(Work, exchange);
    bool finished = false;
    if (round % 2) exchange->TakeAnswers(finished);
    exchange->MarkAbandoned();
    exchange->ReleaseReference();  // the worker may now be the last one out
    worker.join();
  }
}
