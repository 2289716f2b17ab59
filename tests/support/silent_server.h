// A TCP server on loopback that accepts connections and never says a word, until told to hang up:
// a mail server that keeps a check waiting.
#pragma once
#include <winsock2.h>
#include <windows.h>

#include <vector>

class SilentServer {
 public:
  SilentServer() {
    WSADATA data;
    WSAStartup(MAKEWORD(2, 2), &data);
    listener_ = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    listen(listener_, 64);
    int length = sizeof address;
    getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    InitializeCriticalSection(&lock_);
    thread_ = CreateThread(nullptr, 0, &SilentServer::Accept, this, 0, nullptr);
  }
  ~SilentServer() {
    closesocket(listener_);
    WaitForSingleObject(thread_, 5000);
    CloseHandle(thread_);
    HangUp();
    DeleteCriticalSection(&lock_);
    WSACleanup();
  }
  int Port() const { return port_; }
  int Connections() {
    EnterCriticalSection(&lock_);
    int count = accepted_;
    LeaveCriticalSection(&lock_);
    return count;
  }
  // Closes every connection accepted so far: the waiting clients fail at once.
  void HangUp() {
    EnterCriticalSection(&lock_);
    for (SOCKET client : clients_) closesocket(client);
    clients_.clear();
    LeaveCriticalSection(&lock_);
  }

 private:
  static DWORD WINAPI Accept(void* parameter) {
    auto* self = static_cast<SilentServer*>(parameter);
    for (;;) {
      SOCKET client = accept(self->listener_, nullptr, nullptr);
      if (client == INVALID_SOCKET) return 0;
      EnterCriticalSection(&self->lock_);
      self->clients_.push_back(client);
      ++self->accepted_;
      LeaveCriticalSection(&self->lock_);
    }
  }

  SOCKET listener_ = INVALID_SOCKET;
  int port_ = 0;
  HANDLE thread_ = nullptr;
  CRITICAL_SECTION lock_;
  std::vector<SOCKET> clients_;
  int accepted_ = 0;
};
