#include "tcp_socket.h"

#include <mstcpip.h>
#include <ws2tcpip.h>

#include "name_resolution.h"

namespace maillib {
namespace {

using pop3::Failure;

Failure FailureOf(int error) { return error == WSAETIMEDOUT ? Failure::kTimedOut : Failure::kConnectionLost; }

// A connect in progress can't be shut down, so with an abort its wait is cut into slices this long.
constexpr long kAbortSliceMs = 100;
// A watched connection's keepalive: the first probe after a minute of silence, then every 10 s
// (the system gives up after its count of probes, 10 on current Windows).
constexpr ULONG kKeepaliveIdleMs = 60000;
constexpr ULONG kKeepaliveIntervalMs = 10000;

// Connects a non-blocking socket so that the wait can be bounded, then makes it blocking again (each
// read and write sets its own timeout).
Failure ConnectOne(SOCKET s, const addrinfo& address, DWORD timeoutMs, const pop3::Deadline& deadline,
                   const pop3::ConnectionAbort* abort) {
  u_long nonBlocking = 1;
  if (ioctlsocket(s, FIONBIO, &nonBlocking) != 0) return Failure::kUnreachable;
  if (connect(s, address.ai_addr, static_cast<int>(address.ai_addrlen)) != 0) {
    if (WSAGetLastError() != WSAEWOULDBLOCK) return Failure::kUnreachable;
    int ready = 0;
    fd_set writable, failed;
    for (;;) {
      FD_ZERO(&writable);
      FD_ZERO(&failed);
      FD_SET(s, &writable);
      FD_SET(s, &failed);
      if (abort && abort->Triggered()) return Failure::kConnectionLost;
      long waitMs = static_cast<long>(deadline.WaitLimit(std::chrono::milliseconds(timeoutMs)).count());
      if (waitMs == 0) return Failure::kTimedOut;
      const bool sliced = abort && waitMs > kAbortSliceMs;
      if (sliced) waitMs = kAbortSliceMs;
      timeval wait{waitMs / 1000, (waitMs % 1000) * 1000};
      ready = select(0, nullptr, &writable, &failed, &wait);
      if (ready != 0 || !sliced) break;
      timeoutMs = timeoutMs > static_cast<DWORD>(kAbortSliceMs) ? timeoutMs - static_cast<DWORD>(kAbortSliceMs) : 0;
    }
    if (ready == 0) return Failure::kTimedOut;
    if (ready < 0 || FD_ISSET(s, &failed)) return Failure::kUnreachable;
    int error = 0;
    int size = sizeof(error);
    if (getsockopt(s, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&error), &size) != 0 || error != 0) {
      return Failure::kUnreachable;
    }
  }
  u_long blocking = 0;
  if (ioctlsocket(s, FIONBIO, &blocking) != 0) return Failure::kUnreachable;
  // Commands are small and answered one window at a time: waiting to fill a segment only adds delay.
  BOOL noDelay = TRUE;
  setsockopt(s, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&noDelay), sizeof(noDelay));
  return Failure::kNone;
}

}  // namespace

void TcpSocket::Close() {
  // Before the handle goes, so that an abort never shuts down a socket reused for something else.
  if (abort_ && socket_) abort_->Detach();
  socket_.reset();
}

void TcpSocket::OutliveCall(DWORD timeoutMs) {
  deadline_ = pop3::Deadline::Distant();
  timeoutMs_ = timeoutMs;
  if (!socket_) return;
  tcp_keepalive keepalive{1, kKeepaliveIdleMs, kKeepaliveIntervalMs};
  DWORD returned = 0;
  WSAIoctl(socket_.get(), SIO_KEEPALIVE_VALS, &keepalive, sizeof keepalive, nullptr, 0, &returned, nullptr, nullptr);
}

bool TcpSocket::SetWait(int option) {
  const DWORD waitMs = static_cast<DWORD>(deadline_.WaitLimit(std::chrono::milliseconds(timeoutMs_)).count());
  // 0 would mean no timeout at all.
  return waitMs > 0 &&
         setsockopt(socket_.get(), SOL_SOCKET, option, reinterpret_cast<const char*>(&waitMs), sizeof(waitMs)) == 0;
}

Failure TcpSocket::Connect(const std::string& host, int port, DWORD timeoutMs, const pop3::Deadline& deadline,
                           pop3::ConnectionAbort* abort) {
  Close();
  abort_ = abort;
  timeoutMs_ = timeoutMs;
  deadline_ = deadline;
  win::UniqueAddressInfo addresses;
  if (Failure failure = ResolveHost(host, port, timeoutMs, deadline, addresses); failure != Failure::kNone) {
    return failure;
  }
  Failure last = Failure::kUnreachable;
  for (addrinfo* address = addresses.get(); address; address = address->ai_next) {
    win::UniqueSocket s(socket(address->ai_family, address->ai_socktype, address->ai_protocol));
    if (!s) continue;
    if (abort) {
      const SOCKET handle = s.get();
      abort->Attach([handle] { shutdown(handle, SD_BOTH); });
    }
    last = ConnectOne(s.get(), *address, timeoutMs, deadline, abort);
    if (last == Failure::kNone) {
      socket_ = std::move(s);
      return Failure::kNone;
    }
    if (abort) abort->Detach();
  }
  return last;
}

Failure TcpSocket::Receive(char* data, std::size_t capacity, std::size_t& received) {
  received = 0;
  if (!socket_) return Failure::kConnectionLost;
  if (!SetWait(SO_RCVTIMEO)) {
    Close();
    return Failure::kTimedOut;
  }
  // recv takes an int, so the size is capped before the cast; a larger buffer is simply filled in
  // part.
  int chunk = capacity > 0x10000000 ? 0x10000000 : static_cast<int>(capacity);
  int result = recv(socket_.get(), data, chunk, 0);
  if (result > 0) {
    received = static_cast<std::size_t>(result);
    return Failure::kNone;
  }
  // A result of 0 means the peer closed its side and sets no error code. The code is read before
  // Close, which could overwrite it.
  Failure failure = result == 0 ? Failure::kConnectionLost : FailureOf(WSAGetLastError());
  Close();
  return failure;
}

Failure TcpSocket::SendAll(const char* data, std::size_t size) {
  if (!socket_) return Failure::kConnectionLost;
  // send may take only part of the data, so the loop goes on from the first unsent byte. Each
  // round gets a fresh timeout, while the deadline bounds them all together.
  while (size > 0) {
    if (!SetWait(SO_SNDTIMEO)) {
      Close();
      return Failure::kTimedOut;
    }
    int chunk = size > 0x10000000 ? 0x10000000 : static_cast<int>(size);
    int result = send(socket_.get(), data, chunk, 0);
    if (result <= 0) {
      Failure failure = FailureOf(WSAGetLastError());
      Close();
      return failure;
    }
    data += result;
    size -= static_cast<std::size_t>(result);
  }
  return Failure::kNone;
}

}  // namespace maillib
