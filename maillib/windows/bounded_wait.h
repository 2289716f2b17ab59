// A system call that takes no timeout (name resolution), waited
// for no longer than a call may wait: the call runs on a thread of its own; when the wait ends first,
// the thread is left to finish and its late result goes to `discard`, which frees what it holds. The
// library pins itself once loaded, so a thread left running never runs in unmapped code.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

namespace maillib {

// True with `result` set when `work` finished within `limit`; false when it did not (or no thread
// could be started).
template <typename Result>
bool RunWithin(std::chrono::milliseconds limit, std::function<Result()> work, std::function<void(Result&)> discard,
               Result& result) {
  struct Shared {
    std::mutex mutex;
    std::condition_variable done;
    bool finished = false;
    bool abandoned = false;
    Result result{};
  };
  auto shared = std::make_shared<Shared>();
  try {
    std::thread([shared, work = std::move(work), discard = std::move(discard)] {
      Result late = work();
      std::lock_guard<std::mutex> lock(shared->mutex);
      if (shared->abandoned) {
        discard(late);
        return;
      }
      shared->result = late;
      shared->finished = true;
      shared->done.notify_one();
    }).detach();
  } catch (const std::system_error&) {
    return false;
  }
  std::unique_lock<std::mutex> lock(shared->mutex);
  if (!shared->done.wait_for(lock, limit, [&] { return shared->finished; })) {
    shared->abandoned = true;
    return false;
  }
  result = shared->result;
  return true;
}

}  // namespace maillib
