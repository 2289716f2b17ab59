// The latest moment some work may still be waiting: a whole library call, from the connect to the last
// TLS record, or a certificate check waiting on revocation servers. Every wait takes at most what is
// left of it; each wait also has a limit of its own (its per-operation timeout), whichever ends first.
#pragma once

#include <chrono>

namespace timing {

class Deadline {
 public:
  using Clock = std::chrono::steady_clock;
  explicit Deadline(Clock::duration budget) : end_(Clock::now() + budget) {}
  // A deadline no wait reaches: for connections that outlive the call that opened them.
  static Deadline Distant() { return Deadline(std::chrono::hours(24 * 365 * 10)); }
  bool Passed() const { return Clock::now() >= end_; }
  // How long one wait may take: `limit`, or what is left when that is less, rounded up to whole
  // milliseconds; zero once the deadline has passed (so a zero never means "no limit").
  std::chrono::milliseconds WaitLimit(std::chrono::milliseconds limit) const {
    const Clock::duration left = end_ - Clock::now();
    if (left <= Clock::duration::zero()) return std::chrono::milliseconds::zero();
    const auto leftMs = std::chrono::ceil<std::chrono::milliseconds>(left);
    return leftMs < limit ? leftMs : limit;
  }

 private:
  Clock::time_point end_;
};

}  // namespace timing
