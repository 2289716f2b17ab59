// TLS over an open TCP socket through Schannel: handshake, certificate check, record encryption.
#pragma once

#define SECURITY_WIN32
#include <winsock2.h>
#include <windows.h>
#include <security.h>

#include <cstddef>
#include <string>
#include <vector>

#include "failure.h"
#include "byte_transport.h"

namespace maillib {

class TlsChannel {
 public:
  explicit TlsChannel(ByteTransport& socket) : socket_(socket) {}
  ~TlsChannel();
  TlsChannel(const TlsChannel&) = delete;
  TlsChannel& operator=(const TlsChannel&) = delete;

  // Handshakes with the server and validates its certificate for `host`.
  pop3::Failure Open(const std::string& host);
  pop3::Failure Read(char* data, std::size_t capacity, std::size_t& received);
  pop3::Failure Write(const char* data, std::size_t size);

 private:
  pop3::Failure Handshake(bool alreadyStarted);
  pop3::Failure ReceiveMore();
  pop3::Failure SendToken(SecBuffer& token);

  ByteTransport& socket_;
  std::wstring target_;
  CredHandle credentials_{};
  CtxtHandle context_{};
  bool haveCredentials_ = false;
  bool haveContext_ = false;
  SecPkgContext_StreamSizes sizes_{};
  std::vector<char> incoming_;   // received, not yet decrypted
  std::vector<char> plaintext_;  // decrypted, not yet handed out
  std::size_t plaintextBegin_ = 0;
  std::vector<char> outgoing_;
};

}  // namespace maillib
