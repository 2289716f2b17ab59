// A connected TCP socket with a timeout on the connect and on every read and write.
#pragma once

#include <winsock2.h>

#include <cstddef>
#include <string>
#include <string_view>

#include "failure.h"

namespace maillib {

class TcpSocket {
 public:
  TcpSocket() = default;
  ~TcpSocket();
  TcpSocket(const TcpSocket&) = delete;
  TcpSocket& operator=(const TcpSocket&) = delete;

  // Tries every address of `host` in turn, each for at most `timeoutMs`.
  pop3::Failure Connect(const std::string& host, int port, DWORD timeoutMs);
  // At least one byte, or a failure (a timeout leaves the socket unusable, as Winsock documents).
  pop3::Failure Receive(char* data, std::size_t capacity, std::size_t& received);
  pop3::Failure SendAll(const char* data, std::size_t size);
  pop3::Failure SendAll(std::string_view data) { return SendAll(data.data(), data.size()); }

 private:
  void Close();
  SOCKET socket_ = INVALID_SOCKET;
};

}  // namespace maillib
