// The latest moment a whole library call may still be working: each read and write has its own
// timeout, this bounds a server that trickles bytes just fast enough to never trip it.
#pragma once

#include <chrono>

namespace pop3 {

class Deadline {
 public:
  using Clock = std::chrono::steady_clock;
  explicit Deadline(Clock::duration budget) : end_(Clock::now() + budget) {}
  bool Passed() const { return Clock::now() >= end_; }

 private:
  Clock::time_point end_;
};

}  // namespace pop3
