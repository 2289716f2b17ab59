#include "backoff.h"

namespace watch {

std::chrono::milliseconds Backoff::Delay(int failures) {
  std::chrono::milliseconds delay = first_;
  for (int i = 0; i < failures && delay < longest_; ++i) delay *= 2;
  if (delay > longest_) delay = longest_;
  const long long spread = delay.count() / 5;
  if (spread == 0) return delay;
  std::uniform_int_distribution<long long> jitter(-spread, spread);
  return delay + std::chrono::milliseconds(jitter(random_));
}

}  // namespace watch
