// Which protocol an account speaks and how its TLS starts, from its host and port: port 993 is IMAP
// over TLS, 143 IMAP with STARTTLS, 995 POP3 over TLS, any other port POP3 (with STLS when offered).
// A scheme in the host (imap://, imaps://, pop3://, pop3s://) wins over the port.
#pragma once

#include <string>
#include <string_view>

#include "failure.h"

namespace imap {

enum class Protocol { kPop3, kImap };

struct ProtocolChoice {
  Protocol protocol = Protocol::kPop3;
  std::string host;  // without the scheme
  bool implicitTls = false;
};

constexpr int kImapPort = 143;
constexpr int kImapTlsPort = 993;
constexpr int kPop3TlsPort = 995;

// kUnknownProtocol for a scheme other than the four.
pop3::Failure ChooseProtocol(std::string_view host, int port, ProtocolChoice& choice);

}  // namespace imap
