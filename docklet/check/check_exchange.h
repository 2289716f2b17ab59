// What a running check's worker thread and the user-interface thread share: the answers queued by the
// worker, whether it has finished, whether the instance has let go, and who still holds the exchange.
// Plain code, so that the native build can run it under ThreadSanitizer.
#pragma once
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "critical_section.h"
#include "token_login.h"

struct AccountQuery {
  uint32_t accountId;
  std::string host;
  std::string username;
  std::string password;
  int32_t port;
  // A signed-in account logs in with an access token (`token`), never with the password.
  bool signedIn = false;
  TokenLogin token;
};

struct AccountAnswer {
  uint32_t accountId;
  int32_t result;
  std::vector<char> lines;
  std::vector<char> ids;  // one identity per line, as CheckMailIds gives them; empty without that export
  TokenReturn token;      // a signed-in account's tokens after the check
};

class CheckExchange {
 public:
  // Held by two parties from the start: the instance and the worker.
  explicit CheckExchange(std::vector<AccountQuery> queries);
  virtual ~CheckExchange();
  CheckExchange(const CheckExchange&) = delete;
  CheckExchange& operator=(const CheckExchange&) = delete;

  // Fixed for the exchange's life, so either side may read it.
  const std::vector<AccountQuery>& Queries() const { return queries_; }

  // Worker side.
  void PostAnswer(AccountAnswer answer) EXCLUDES(lock_);
  void PostFinished() EXCLUDES(lock_);
  bool Abandoned() const { return abandoned_.load(std::memory_order_acquire); }

  // User-interface side: the answers since the last call; `finished` once the worker is done and
  // every answer has been taken.
  std::vector<AccountAnswer> TakeAnswers(bool& finished) EXCLUDES(lock_);
  void MarkAbandoned() { abandoned_.store(true, std::memory_order_release); }

  // Either side, once: the last one out deletes the exchange.
  void ReleaseReference();

 private:
  std::vector<AccountQuery> queries_;
  std::atomic<int> references_{2};
  std::atomic<bool> abandoned_{false};
  CriticalSection lock_;
  std::vector<AccountAnswer> answers_ GUARDED_BY(lock_);
  bool finished_ GUARDED_BY(lock_) = false;
};
