#include "check_exchange.h"

#include <cstring>

CheckExchange::CheckExchange(std::vector<AccountQuery> queries) : queries_(std::move(queries)) {
#ifdef _WIN32
  InitializeCriticalSection(&lock_);
#endif
}

CheckExchange::~CheckExchange() {
  // The copies of the passwords go with the exchange.
  for (AccountQuery& query : queries_) {
    volatile char* p = query.password.empty() ? nullptr : &query.password[0];
    for (std::size_t i = 0; p && i < query.password.size(); ++i) p[i] = 0;
  }
#ifdef _WIN32
  DeleteCriticalSection(&lock_);
#endif
}

void CheckExchange::Lock() {
#ifdef _WIN32
  EnterCriticalSection(&lock_);
#else
  lock_.lock();
#endif
}

void CheckExchange::Unlock() {
#ifdef _WIN32
  LeaveCriticalSection(&lock_);
#else
  lock_.unlock();
#endif
}

void CheckExchange::PostAnswer(AccountAnswer answer) {
  Lock();
  answers_.push_back(std::move(answer));
  Unlock();
}

void CheckExchange::PostFinished() {
  Lock();
  finished_ = true;
  Unlock();
}

std::vector<AccountAnswer> CheckExchange::TakeAnswers(bool& finished) {
  std::vector<AccountAnswer> taken;
  Lock();
  taken.swap(answers_);
  finished = finished_;
  Unlock();
  return taken;
}

void CheckExchange::ReleaseReference() {
  if (references_.fetch_sub(1, std::memory_order_acq_rel) == 1) delete this;
}
