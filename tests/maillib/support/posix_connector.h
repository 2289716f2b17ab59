// Plain TCP connections for the native tests: the engine meets the real test servers without Windows.
// There is no TLS here, so a server that offers STLS must make the engine stop, not go on in the clear.
#pragma once

#include <atomic>
#include <chrono>

#include "connection_abort.h"
#include "stream.h"

namespace maillib_test {

class PosixConnector : public pop3::Connector {
 public:
  // With an `abort`, another thread can end the connect and the connection it opens (a watch's).
  explicit PosixConnector(std::chrono::milliseconds ioTimeout = std::chrono::seconds(30),
                          pop3::ConnectionAbort* abort = nullptr)
      : ioTimeout_(ioTimeout), abort_(abort) {}
  pop3::Failure Connect(const std::string& host, int port, bool implicitTls, const pop3::Deadline& deadline,
                        std::unique_ptr<pop3::Stream>& stream) override;
  int Connections() const { return connections_; }

 private:
  std::chrono::milliseconds ioTimeout_;
  pop3::ConnectionAbort* abort_;
  std::atomic<int> connections_{0};
};

}  // namespace maillib_test
