// The byte stream the protocol engine talks through, and the factory that opens one. The Windows build
// provides Winsock and Schannel behind these; tests and the fuzz target provide their own.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "failure.h"

namespace pop3 {

class Stream {
 public:
  virtual ~Stream() = default;
  // Waits for at least one byte (each wait bounded by the stream's own timeout) and stores up to
  // `capacity` bytes; `received` is then > 0. Any failure leaves the stream unusable.
  virtual Failure Read(char* data, std::size_t capacity, std::size_t& received) = 0;
  // Sends all of `data` or fails.
  virtual Failure Write(std::string_view data) = 0;
  // Turns the connection into a TLS connection to the host it was opened for (after STLS) and
  // validates the server's certificate.
  virtual Failure StartTls() = 0;
};

class Connector {
 public:
  virtual ~Connector() = default;
  // Opens a connection to host:port; with `implicitTls` the TLS handshake and the certificate check
  // happen before this returns.
  virtual Failure Connect(const std::string& host, int port, bool implicitTls, std::unique_ptr<Stream>& stream) = 0;
};

}  // namespace pop3
