// Connections over Winsock, with TLS through Schannel.
#pragma once

#include <winsock2.h>
#include <windows.h>

#include "connection_abort.h"
#include "stream.h"

namespace maillib {

// About 30 s for every connect, read and write (and never past the call's deadline).
constexpr DWORD kIoTimeoutMs = 30000;

class WindowsConnector : public pop3::Connector {
 public:
  // With an `abort`, another thread can end the connect and the connection it opens (a watch's).
  explicit WindowsConnector(DWORD ioTimeoutMs = kIoTimeoutMs, pop3::ConnectionAbort* abort = nullptr)
      : ioTimeoutMs_(ioTimeoutMs), abort_(abort) {}
  pop3::Failure Connect(const std::string& host, int port, bool implicitTls, const pop3::Deadline& deadline,
                        std::unique_ptr<pop3::Stream>& stream) override;

 private:
  DWORD ioTimeoutMs_;
  pop3::ConnectionAbort* abort_;
};

}  // namespace maillib
