// TLS over an open byte transport (the TCP socket) through the security-support calls: handshake,
// record encryption, and handshake messages the server sends later (TLS 1.3 post-handshake messages,
// TLS 1.2 renegotiation). The server's certificate is checked by the caller (CheckServerCertificate on
// Context()) before anything goes through the channel.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "byte_transport.h"
#include "failure.h"
#include "security_calls.h"

namespace maillib {

class TlsChannel {
 public:
  explicit TlsChannel(ByteTransport& transport, SecurityCalls& calls = SystemSecurityCalls())
      : transport_(transport), calls_(calls) {}
  ~TlsChannel();
  TlsChannel(const TlsChannel&) = delete;
  TlsChannel& operator=(const TlsChannel&) = delete;

  // Handshakes with the server, naming `host` to it.
  pop3::Failure Open(const std::string& host);
  pop3::Failure Read(char* data, std::size_t capacity, std::size_t& received);
  pop3::Failure Write(const char* data, std::size_t size);
  // Whether a Read has something to work on without the transport: plaintext not yet handed out, or
  // received bytes not yet decrypted (which may still turn out to be an incomplete record).
  bool HasBufferedInput() const { return plaintextBegin_ < plaintext_.size() || !incoming_.empty(); }

  CtxtHandle& Context() { return context_; }
  // Whether the credentials are SCH_CREDENTIALS (the system chooses TLS 1.2 or 1.3), not SCHANNEL_CRED.
  bool UsesModernCredentials() const { return modernCredentials_; }

 private:
  // Runs handshake messages until the context is complete. With `resumed` the server began them
  // (DecryptMessage said SEC_I_RENEGOTIATE): what incoming_ holds, perhaps nothing, goes to the security
  // calls before anything more is read, since it may be the client's turn to speak.
  pop3::Failure Handshake(bool resumed);
  pop3::Failure ReceiveMore();
  // Sends a token the security calls allocated, and frees it.
  pop3::Failure SendToken(SecBuffer& token);

  ByteTransport& transport_;
  SecurityCalls& calls_;
  std::wstring target_;
  CredHandle credentials_{};
  CtxtHandle context_{};
  bool haveCredentials_ = false;
  bool haveContext_ = false;
  bool modernCredentials_ = false;
  SecPkgContext_StreamSizes sizes_{};
  std::vector<char> incoming_;   // received, not yet decrypted
  std::vector<char> plaintext_;  // decrypted, not yet handed out
  std::size_t plaintextBegin_ = 0;
  std::vector<char> outgoing_;
};

}  // namespace maillib
