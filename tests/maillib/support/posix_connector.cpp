/*
 * Opens plain TCP sockets and wraps each one as a stream, with socket waits bounded by both a
 * per-operation timeout and the deadline of the call. Connect tries the resolved addresses in turn
 * and hands the first socket that connects to a PosixStream, which then owns the descriptor. Reads
 * and writes poll before they touch the socket, so a silent peer ends in a timeout instead of a
 * hang. An optional abort object can shut the socket down while the stream is in use.
 */
#include "posix_connector.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <string>

namespace maillib_test {
namespace {

using pop3::Failure;

// Waits until `fd` is ready for `events`, at most the per-operation timeout or what is left of the call.
Failure WaitFor(int fd, short events, const pop3::Deadline& deadline, std::chrono::milliseconds ioTimeout) {
  for (;;) {
    // Computed anew on each pass, so a poll that a signal interrupted does not run past the
    // deadline.
    const std::chrono::milliseconds wait = deadline.WaitLimit(ioTimeout);
    if (wait.count() == 0) return Failure::kTimedOut;
    pollfd ready{fd, events, 0};
    const int result = poll(&ready, 1, static_cast<int>(wait.count()));
    // Also positive for POLLERR or POLLHUP: kNone means "try it now", and the caller's recv, send
    // or SO_ERROR query finds the error.
    if (result > 0) return Failure::kNone;
    if (result == 0) return Failure::kTimedOut;
    if (errno != EINTR) return Failure::kConnectionLost;
  }
}

class PosixStream : public pop3::Stream {
 public:
  PosixStream(int fd, const pop3::Deadline& deadline, std::chrono::milliseconds ioTimeout, pop3::ConnectionAbort* abort)
      : fd_(fd), deadline_(deadline), ioTimeout_(ioTimeout), abort_(abort) {
    // Shutdown wakes a blocked poll or recv but keeps the descriptor number taken, so closing
    // stays with the destructor.
    if (abort_) abort_->Attach([fd] { shutdown(fd, SHUT_RDWR); });
  }
  ~PosixStream() override {
    // Detached before the close; otherwise a late abort could shut down an unrelated socket that
    // was given the same number.
    if (abort_) abort_->Detach();
    close(fd_);
  }

  std::intptr_t Socket() const override { return fd_; }
  void OutliveCall(std::chrono::milliseconds ioTimeout) override {
    deadline_ = pop3::Deadline::Distant();
    ioTimeout_ = ioTimeout;
    int one = 1;
    setsockopt(fd_, SOL_SOCKET, SO_KEEPALIVE, &one, sizeof(one));
  }

  Failure Read(char* data, std::size_t capacity, std::size_t& received) override {
    if (Failure failure = WaitFor(fd_, POLLIN, deadline_, ioTimeout_); failure != Failure::kNone) return failure;
    ssize_t result;
    do {
      result = recv(fd_, data, capacity, 0);
    } while (result < 0 && errno == EINTR);
    // Zero means the peer closed its side. It counts as a lost connection, and `received` is left
    // as it was.
    if (result > 0) {
      received = static_cast<std::size_t>(result);
      return Failure::kNone;
    }
    return Failure::kConnectionLost;
  }

  Failure Write(std::string_view data) override {
    while (!data.empty()) {
      if (Failure failure = WaitFor(fd_, POLLOUT, deadline_, ioTimeout_); failure != Failure::kNone) return failure;
      // The socket is blocking by now and POLLOUT promises only some room, so MSG_DONTWAIT keeps a
      // large send from outlasting the timeout. If 600 of 1000 bytes are taken, the loop waits
      // again for the other 400.
      ssize_t result = send(fd_, data.data(), data.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
      if (result < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) continue;
      if (result <= 0) return Failure::kConnectionLost;
      data.remove_prefix(static_cast<std::size_t>(result));
    }
    return Failure::kNone;
  }

  Failure StartTls(std::string_view) override { return Failure::kTlsUnavailable; }

 private:
  int fd_;
  pop3::Deadline deadline_;
  std::chrono::milliseconds ioTimeout_;
  pop3::ConnectionAbort* abort_;
};

}  // namespace

Failure PosixConnector::Connect(const std::string& host, int port, bool implicitTls, const pop3::Deadline& deadline,
                                std::unique_ptr<pop3::Stream>& stream) {
  ++connections_;
  if (implicitTls) return Failure::kTlsUnavailable;
  if (abort_ && abort_->Triggered()) return Failure::kConnectionLost;
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* addresses = nullptr;
  if (getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &addresses) != 0) return Failure::kUnreachable;
  Failure last = Failure::kUnreachable;
  for (addrinfo* a = addresses; a; a = a->ai_next) {
    int fd = socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK, a->ai_protocol);
    if (fd < 0) continue;
    int result = connect(fd, a->ai_addr, a->ai_addrlen);
    if (result != 0 && errno == EINPROGRESS) {
      Failure waited = WaitFor(fd, POLLOUT, deadline, ioTimeout_);
      // POLLOUT is also raised when a connect fails; SO_ERROR tells the two apart.
      int error = 0;
      socklen_t size = sizeof(error);
      if (waited == Failure::kTimedOut) {
        last = Failure::kTimedOut;
      } else if (waited == Failure::kNone && getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) == 0 && error == 0) {
        result = 0;
      }
    }
    if (result == 0) {
      fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
      int one = 1;
      setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof(one));
      freeaddrinfo(addresses);
      stream.reset(new PosixStream(fd, deadline, ioTimeout_, abort_));
      return Failure::kNone;
    }
    close(fd);
  }
  freeaddrinfo(addresses);
  // A timeout outlasts later refusals: if the first address times out and the second refuses, the
  // result is kTimedOut.
  return last;
}

}  // namespace maillib_test
