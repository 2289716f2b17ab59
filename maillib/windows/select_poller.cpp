// Winsock sizes fd_set by FD_SETSIZE where winsock2.h is first included: raised here, before it, for
// every watched socket of the process.
#define FD_SETSIZE 1024
#include <winsock2.h>
#include <ws2tcpip.h>

#include "select_poller.h"
#include "winsock_resources.h"
#include "winsock_startup.h"

namespace maillib {
namespace {

static_assert(FD_SETSIZE == kSelectCapacity, "the capacity callers are told is select's");

class SelectPoller : public watch::Poller {
 public:
  bool Open() {
    if (!winsock_.Started()) return false;
    wake_.reset(socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP));
    if (!wake_) return false;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int length = sizeof address_;
    u_long nonBlocking = 1;
    return bind(wake_.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
           getsockname(wake_.get(), reinterpret_cast<sockaddr*>(&address_), &length) == 0 &&
           ioctlsocket(wake_.get(), FIONBIO, &nonBlocking) == 0;
  }

  bool Wait(const std::vector<std::intptr_t>& sockets, std::chrono::milliseconds timeout,
            std::vector<char>& readable) override {
    readable.assign(sockets.size(), 0);
    if (sockets.size() + 1 > FD_SETSIZE) return false;
    fd_set ready;
    FD_ZERO(&ready);
    FD_SET(wake_.get(), &ready);
    for (std::intptr_t s : sockets) FD_SET(static_cast<SOCKET>(s), &ready);
    const long ms = static_cast<long>(timeout.count());
    timeval wait{ms / 1000, (ms % 1000) * 1000};
    if (select(0, &ready, nullptr, nullptr, &wait) == SOCKET_ERROR) return false;
    if (FD_ISSET(wake_.get(), &ready)) {
      char drained[16];
      while (recv(wake_.get(), drained, sizeof drained, 0) > 0) {
      }
    }
    for (std::size_t i = 0; i < sockets.size(); ++i) {
      readable[i] = FD_ISSET(static_cast<SOCKET>(sockets[i]), &ready) ? 1 : 0;
    }
    return true;
  }

  void Wake() override {
    const char byte = 1;
    // A datagram already queued wakes the wait as well, so a full queue needs nothing more.
    sendto(wake_.get(), &byte, 1, 0, reinterpret_cast<const sockaddr*>(&address_), sizeof address_);
  }

 private:
  WinsockStartup winsock_;  // for the life of the hub's run: its sockets and the watched ones
  win::UniqueSocket wake_;
  sockaddr_in address_{};
};

}  // namespace

std::unique_ptr<watch::Poller> MakeSelectPoller() {
  auto poller = std::make_unique<SelectPoller>();
  if (!poller->Open()) return nullptr;
  return poller;
}

}  // namespace maillib
