// What TLS records travel over: a connected TCP socket, or in tests a script. Each call waits at most
// until the call's deadline.
#pragma once

#include <cstddef>

#include "failure.h"

namespace maillib {

class ByteTransport {
 public:
  virtual ~ByteTransport() = default;
  // At least one byte, or a failure.
  virtual pop3::Failure Receive(char* data, std::size_t capacity, std::size_t& received) = 0;
  virtual pop3::Failure SendAll(const char* data, std::size_t size) = 0;
};

}  // namespace maillib
