/*
 * Waits on sockets with poll, keeps a pipe beside them so that another thread can cut the wait
 * short, and records what the hub posts. Wake writes a byte to the pipe, and Wait returns and
 * empties it. Post appends under the mutex and notifies, which lets WaitForPost look through the
 * list again.
 */
#include "posix_watch_platform.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <thread>

namespace maillib_test {

PollPoller::PollPoller() {
  int ends[2];
  // On failure both ends stay -1, which MakePoller turns into a null poller. Without O_NONBLOCK
  // the draining read in Wait would hang on an empty pipe.
  if (pipe2(ends, O_NONBLOCK | O_CLOEXEC) != 0) return;
  wakeRead_ = ends[0];
  wakeWrite_ = ends[1];
}

PollPoller::~PollPoller() {
  if (wakeRead_ >= 0) close(wakeRead_);
  if (wakeWrite_ >= 0) close(wakeWrite_);
}

bool PollPoller::Wait(const std::vector<std::intptr_t>& sockets, std::chrono::milliseconds timeout,
                      std::vector<char>& readable) {
  std::vector<pollfd> fds;
  // The pipe goes first, so socket i is found at fds[i + 1].
  fds.push_back({wakeRead_, POLLIN, 0});
  for (std::intptr_t socket : sockets) fds.push_back({static_cast<int>(socket), POLLIN, 0});
  int result;
  do {
    result = poll(fds.data(), fds.size(), static_cast<int>(timeout.count()));
  } while (result < 0 && errno == EINTR);
  if (result < 0) return false;
  char drained[64];
  while (read(wakeRead_, drained, sizeof drained) > 0) {
  }
  readable.assign(sockets.size(), 0);
  // Hang-ups and errors count as readable too, so that the reader comes to see them. A timeout
  // returns true with all zeros.
  for (std::size_t i = 0; i < sockets.size(); ++i) readable[i] = fds[i + 1].revents != 0;
  return true;
}

void PollPoller::Wake() {
  const char byte = 1;
  // A full pipe already wakes the poll.
  [[maybe_unused]] ssize_t written = write(wakeWrite_, &byte, 1);
}

std::unique_ptr<watch::Poller> PosixWatchPlatform::MakePoller() {
  auto poller = std::make_unique<PollPoller>();
  if (!poller->Valid()) return nullptr;
  return poller;
}

void PosixWatchPlatform::Post(void*, unsigned, int watch, long what) {
  std::lock_guard<std::mutex> lock(mutex_);
  posts_.push_back({watch, what, std::chrono::steady_clock::now()});
  posted_.notify_all();
}

bool PosixWatchPlatform::StartThread(std::function<void()> body) {
  ++threadsStarted_;
  std::thread(std::move(body)).detach();
  return true;
}

std::vector<WatchPost> PosixWatchPlatform::Posts() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return posts_;
}

bool PosixWatchPlatform::WaitForPost(const std::function<bool(const WatchPost&)>& matches,
                                     std::chrono::milliseconds limit, std::size_t skip) const {
  std::unique_lock<std::mutex> lock(mutex_);
  // `matches` runs with the mutex held, so it must not call Posts or Post.
  return posted_.wait_for(lock, limit, [&] {
    for (std::size_t i = skip; i < posts_.size(); ++i) {
      if (matches(posts_[i])) return true;
    }
    return false;
  });
}

}  // namespace maillib_test
