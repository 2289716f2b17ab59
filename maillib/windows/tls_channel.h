// TLS over an open byte transport (the TCP socket) through the security-support calls: handshake,
// record encryption, and handshake messages the server sends later (TLS 1.3 post-handshake messages,
// TLS 1.2 renegotiation). The server's certificate is checked by the caller (CheckServerCertificate on
// Context()) before anything goes through the channel.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "byte_transport.h"
#include "failure.h"
#include "security_calls.h"
#include "tls_credentials.h"

namespace maillib {

class TlsChannel {
 public:
  // With credentials of its own, released with the channel.
  explicit TlsChannel(ByteTransport& transport, SecurityCalls& calls = SystemSecurityCalls())
      : transport_(transport), calls_(calls) {}
  // With the cache's shared credentials (and its security calls), so that a session with the same
  // server can be resumed.
  TlsChannel(ByteTransport& transport, CredentialsCache& shared)
      : transport_(transport), calls_(shared.Calls()), shared_(&shared) {}
  ~TlsChannel();
  TlsChannel(const TlsChannel&) = delete;
  TlsChannel& operator=(const TlsChannel&) = delete;

  // Handshakes with the server, naming `host` to it (the target name a resumed session is found by).
  pop3::Failure Open(const std::string& host);
  pop3::Failure Read(char* data, std::size_t capacity, std::size_t& received);
  pop3::Failure Write(const char* data, std::size_t size);
  // Whether a Read has something to work on without the transport: plaintext not yet handed out, or
  // received bytes not yet decrypted (which may still turn out to be an incomplete record).
  bool HasBufferedInput() const { return plaintextBegin_ < plaintext_.size() || !incoming_.empty(); }

  CtxtHandle& Context() { return context_; }
  // Whether the credentials are SCH_CREDENTIALS (the system chooses TLS 1.2 or 1.3), not SCHANNEL_CRED.
  bool UsesModernCredentials() const { return credentials_ && credentials_->Modern(); }
  // How often Open's handshake sent something and waited for the server's answer: 2 for a full TLS
  // 1.2 handshake, 1 for a resumed session or TLS 1.3.
  int HandshakeRoundTrips() const { return handshakeRoundTrips_; }

 private:
  // Runs handshake messages until the context is complete. With `serverStarted` the server began them
  // (DecryptMessage said SEC_I_RENEGOTIATE): what incoming_ holds, perhaps nothing, goes to the security
  // calls before anything more is read, since it may be the client's turn to speak.
  pop3::Failure Handshake(bool serverStarted);
  pop3::Failure ReceiveMore();
  // Sends a token the security calls allocated, and frees it.
  pop3::Failure SendToken(SecBuffer& token);

  ByteTransport& transport_;
  SecurityCalls& calls_;
  CredentialsCache* shared_ = nullptr;
  std::wstring target_;
  std::shared_ptr<TlsCredentials> credentials_;  // outlives context_, which was made with them
  CtxtHandle context_{};
  bool haveContext_ = false;
  int handshakeRoundTrips_ = 0;
  bool sentSinceWait_ = false;
  SecPkgContext_StreamSizes sizes_{};
  std::vector<char> incoming_;   // received, not yet decrypted
  std::vector<char> plaintext_;  // decrypted, not yet handed out
  std::size_t plaintextBegin_ = 0;
  std::vector<char> outgoing_;
};

}  // namespace maillib
