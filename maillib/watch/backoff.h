// The delay before the next reconnect of a dead watch: first, doubling per failure up to longest,
// each spread by up to a fifth either way, so that watches that died together (the network went)
// don't all come back in the same instant.
#pragma once

#include <chrono>
#include <random>

namespace watch {

class Backoff {
 public:
  Backoff(std::chrono::milliseconds first, std::chrono::milliseconds longest, std::uint32_t seed)
      : first_(first), longest_(longest), random_(seed) {}
  // The delay after `failures` failures in a row (0: the first).
  std::chrono::milliseconds Delay(int failures);

 private:
  std::chrono::milliseconds first_;
  std::chrono::milliseconds longest_;
  std::minstd_rand random_;
};

}  // namespace watch
