#include "check_exchange.h"

CheckExchange::CheckExchange(std::vector<AccountQuery> queries) : queries_(std::move(queries)) {}

CheckExchange::~CheckExchange() {
  // The copies of the passwords go with the exchange.
  for (AccountQuery& query : queries_) {
    // Writing through volatile keeps the compiler from dropping stores to memory about to be
    // freed.
    volatile char* p = query.password.empty() ? nullptr : &query.password[0];
    for (std::size_t i = 0; p && i < query.password.size(); ++i) p[i] = 0;
  }
  // The tokens' copies wipe themselves (SignInAccount, AccessToken, TokenReturn).
}

void CheckExchange::PostAnswer(AccountAnswer answer) {
  ScopedLock lock(lock_);
  answers_.push_back(std::move(answer));
}

void CheckExchange::PostFinished() {
  ScopedLock lock(lock_);
  finished_ = true;
}

std::vector<AccountAnswer> CheckExchange::TakeAnswers(bool& finished) {
  std::vector<AccountAnswer> taken;
  ScopedLock lock(lock_);
  taken.swap(answers_);
  // Read under the same lock as the swap, so no answer slips in between.
  finished = finished_;
  return taken;
}

void CheckExchange::ReleaseReference() {
  if (references_.fetch_sub(1, std::memory_order_acq_rel) == 1) delete this;
}
