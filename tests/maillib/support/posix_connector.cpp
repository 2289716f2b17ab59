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

class PosixStream : public pop3::Stream {
 public:
  explicit PosixStream(int fd) : fd_(fd) {}
  ~PosixStream() override { close(fd_); }

  Failure Read(char* data, std::size_t capacity, std::size_t& received) override {
    ssize_t result;
    do {
      result = recv(fd_, data, capacity, 0);
    } while (result < 0 && errno == EINTR);
    if (result > 0) {
      received = static_cast<std::size_t>(result);
      return Failure::kNone;
    }
    if (result < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return Failure::kTimedOut;
    return Failure::kConnectionLost;
  }

  Failure Write(std::string_view data) override {
    while (!data.empty()) {
      ssize_t result = send(fd_, data.data(), data.size(), MSG_NOSIGNAL);
      if (result < 0 && errno == EINTR) continue;
      if (result <= 0) return errno == EAGAIN || errno == EWOULDBLOCK ? Failure::kTimedOut : Failure::kConnectionLost;
      data.remove_prefix(static_cast<std::size_t>(result));
    }
    return Failure::kNone;
  }

  Failure StartTls() override { return Failure::kTlsUnavailable; }

 private:
  int fd_;
};

}  // namespace

Failure PosixConnector::Connect(const std::string& host, int port, bool implicitTls,
                                std::unique_ptr<pop3::Stream>& stream) {
  ++connections_;
  if (implicitTls) return Failure::kTlsUnavailable;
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
      pollfd wait{fd, POLLOUT, 0};
      int ready = poll(&wait, 1, static_cast<int>(ioTimeout_.count()));
      int error = 0;
      socklen_t size = sizeof(error);
      if (ready == 0) {
        last = Failure::kTimedOut;
      } else if (ready > 0 && getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) == 0 && error == 0) {
        result = 0;
      }
    }
    if (result == 0) {
      fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
      timeval timeout{static_cast<time_t>(ioTimeout_.count() / 1000),
                      static_cast<suseconds_t>(ioTimeout_.count() % 1000 * 1000)};
      setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof(timeout));
      setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof(timeout));
      int one = 1;
      setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof(one));
      freeaddrinfo(addresses);
      stream.reset(new PosixStream(fd));
      return Failure::kNone;
    }
    close(fd);
  }
  freeaddrinfo(addresses);
  return last;
}

}  // namespace maillib_test
