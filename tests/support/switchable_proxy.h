// A TCP forwarder on loopback in front of a real server that a test can switch off: while down it
// drops every connection, as an unreachable or crashed server would.
#pragma once
#include <winsock2.h>
#include <windows.h>

#include <atomic>
#include <vector>

class SwitchableProxy {
 public:
  explicit SwitchableProxy(int targetPort) : targetPort_(targetPort) {
    WSADATA data;
    WSAStartup(MAKEWORD(2, 2), &data);
    listener_ = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in address = Loopback(0);
    bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    listen(listener_, 16);
    int length = sizeof address;
    getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    acceptor_ = CreateThread(nullptr, 0, &SwitchableProxy::Accept, this, 0, nullptr);
  }
  ~SwitchableProxy() {
    closesocket(listener_);
    WaitForSingleObject(acceptor_, 5000);
    CloseHandle(acceptor_);
    for (HANDLE pump : pumps_) {
      WaitForSingleObject(pump, 35000);
      CloseHandle(pump);
    }
    for (SOCKET s : sockets_) closesocket(s);
    WSACleanup();
  }
  int Port() const { return port_; }
  void SetUp(bool up) { up_ = up; }
  // Ends the connections forwarded so far, as a server that went away would. Only while down: the
  // acceptor then adds none.
  void DropConnections() {
    for (SOCKET s : sockets_) shutdown(s, SD_BOTH);
  }

 private:
  struct Pipe {
    SOCKET from;
    SOCKET to;
  };

  static sockaddr_in Loopback(int port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<u_short>(port));
    return address;
  }

  static DWORD WINAPI Accept(void* parameter) {
    auto* self = static_cast<SwitchableProxy*>(parameter);
    for (;;) {
      SOCKET client = accept(self->listener_, nullptr, nullptr);
      if (client == INVALID_SOCKET) return 0;
      if (!self->up_) {
        closesocket(client);
        continue;
      }
      SOCKET server = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
      sockaddr_in target = Loopback(self->targetPort_);
      if (connect(server, reinterpret_cast<sockaddr*>(&target), sizeof target) != 0) {
        closesocket(server);
        closesocket(client);
        continue;
      }
      self->sockets_.push_back(client);
      self->sockets_.push_back(server);
      // Each pump has a Pipe of its own on the heap and deletes it after copying it.
      self->pumps_.push_back(CreateThread(nullptr, 0, &SwitchableProxy::Pump, new Pipe{client, server}, 0, nullptr));
      self->pumps_.push_back(CreateThread(nullptr, 0, &SwitchableProxy::Pump, new Pipe{server, client}, 0, nullptr));
    }
  }

  // One direction; the end of either side ends both.
  static DWORD WINAPI Pump(void* parameter) {
    Pipe pipe = *static_cast<Pipe*>(parameter);
    delete static_cast<Pipe*>(parameter);
    char buffer[16384];
    for (;;) {
      int received = recv(pipe.from, buffer, sizeof buffer, 0);
      // Zero bytes mean an orderly end and a negative count an error. An incomplete send ends the
      // loop too.
      if (received <= 0 || send(pipe.to, buffer, received, 0) != received) break;
    }
    // This passes the end of the stream on. The sockets are only shut down here, since the
    // opposite pump still uses both; the destructor closes them.
    shutdown(pipe.to, SD_SEND);
    shutdown(pipe.from, SD_RECEIVE);
    return 0;
  }

  const int targetPort_;
  SOCKET listener_ = INVALID_SOCKET;
  int port_ = 0;
  // Written by the test's thread and read by the acceptor, hence atomic.
  std::atomic<bool> up_{true};
  HANDLE acceptor_ = nullptr;
  // The acceptor's alone until it has ended.
  std::vector<HANDLE> pumps_;
  std::vector<SOCKET> sockets_;
};
