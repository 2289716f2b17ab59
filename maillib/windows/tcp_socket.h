// A connected TCP socket: the connect and every read and write end at the call's deadline or after the
// per-operation timeout, whichever is first.
#pragma once

#include <winsock2.h>

#include <cstddef>
#include <string>
#include <string_view>

#include "byte_transport.h"
#include "connection_abort.h"
#include "deadline.h"
#include "failure.h"
#include "winsock_resources.h"

namespace maillib {

class TcpSocket : public ByteTransport {
 public:
  TcpSocket() = default;
  TcpSocket(const TcpSocket&) = delete;
  TcpSocket& operator=(const TcpSocket&) = delete;

  ~TcpSocket() override { Close(); }
  // Tries every address of `host` in turn, each for at most `timeoutMs`, all before `deadline`; the
  // later reads and writes keep both limits (name resolution included). With an `abort`, another
  // thread can end the connect and every later wait (it shuts the socket down).
  pop3::Failure Connect(const std::string& host, int port, DWORD timeoutMs, const pop3::Deadline& deadline,
                        pop3::ConnectionAbort* abort = nullptr);
  // At least one byte, or a failure (a timeout leaves the socket unusable, as Winsock documents).
  pop3::Failure Receive(char* data, std::size_t capacity, std::size_t& received) override;
  pop3::Failure SendAll(const char* data, std::size_t size) override;
  pop3::Failure SendAll(std::string_view data) { return SendAll(data.data(), data.size()); }

  // For a watched connection: select waits on this socket.
  SOCKET Handle() const { return socket_.get(); }
  // No call deadline any more, `timeoutMs` per wait, and TCP keepalive probes while the line is quiet.
  void OutliveCall(DWORD timeoutMs);

 private:
  void Close();
  // The timeout for the next wait, set on the socket; false when the deadline has passed.
  bool SetWait(int option);

  win::UniqueSocket socket_;
  pop3::ConnectionAbort* abort_ = nullptr;
  DWORD timeoutMs_ = 0;
  pop3::Deadline deadline_{pop3::Deadline::Clock::duration::zero()};
};

}  // namespace maillib
