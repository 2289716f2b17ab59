// The latest moment a certificate check may still be waiting (on revocation servers): each wait takes
// at most what is left of it.
#pragma once

#include <chrono>

namespace certificates {

class CheckDeadline {
 public:
  using Clock = std::chrono::steady_clock;
  explicit CheckDeadline(Clock::time_point end) : end_(end) {}
  bool Passed() const { return Clock::now() >= end_; }
  // `limit`, or what is left when that is less, rounded up to whole milliseconds; zero once passed.
  std::chrono::milliseconds WaitLimit(std::chrono::milliseconds limit) const {
    const Clock::duration left = end_ - Clock::now();
    if (left <= Clock::duration::zero()) return std::chrono::milliseconds::zero();
    const auto leftMs = std::chrono::ceil<std::chrono::milliseconds>(left);
    return leftMs < limit ? leftMs : limit;
  }

 private:
  Clock::time_point end_;
};

}  // namespace certificates
