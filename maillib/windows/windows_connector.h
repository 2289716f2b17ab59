// Connections over Winsock, with TLS through Schannel.
#pragma once

#include <winsock2.h>
#include <windows.h>

#include "stream.h"

namespace maillib {

// About 30 s for every connect, read and write (and never past the call's deadline).
constexpr DWORD kIoTimeoutMs = 30000;

class WindowsConnector : public pop3::Connector {
 public:
  explicit WindowsConnector(DWORD ioTimeoutMs = kIoTimeoutMs) : ioTimeoutMs_(ioTimeoutMs) {}
  pop3::Failure Connect(const std::string& host, int port, bool implicitTls, const pop3::Deadline& deadline,
                        std::unique_ptr<pop3::Stream>& stream) override;

 private:
  DWORD ioTimeoutMs_;
};

}  // namespace maillib
