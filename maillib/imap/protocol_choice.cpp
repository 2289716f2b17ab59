/*
 * Works out protocol, bare host and TLS start from the account's host text, falling back on the
 * port when no scheme is given.
 */
#include "protocol_choice.h"

#include <cctype>

namespace imap {

pop3::Failure ChooseProtocol(std::string_view host, int port, ProtocolChoice& choice) {
  choice = ProtocolChoice{};
  std::size_t separator = host.find("://");
  if (separator == std::string_view::npos) {
    choice.host.assign(host);
    choice.protocol = port == kImapPort || port == kImapTlsPort ? Protocol::kImap : Protocol::kPop3;
    choice.implicitTls = port == kImapTlsPort || port == kPop3TlsPort;
    return pop3::Failure::kNone;
  }
  std::string scheme(host.substr(0, separator));
  // The cast matters: std::tolower is undefined for negative values, which a plain char may hold.
  for (char& c : scheme) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (scheme == "imap" || scheme == "imaps") {
    choice.protocol = Protocol::kImap;
  } else if (scheme == "pop3" || scheme == "pop3s") {
    choice.protocol = Protocol::kPop3;
  } else {
    return pop3::Failure::kUnknownProtocol;
  }
  // Only the four known schemes get here, so a final "s" can only mean "imaps" or "pop3s".
  choice.implicitTls = scheme.back() == 's';
  std::string_view rest = host.substr(separator + 3);
  // "imaps://mail.example.org/" is how such addresses are often written.
  if (!rest.empty() && rest.back() == '/') rest.remove_suffix(1);
  if (rest.empty() || rest.find('/') != std::string_view::npos) return pop3::Failure::kBadSettings;
  choice.host.assign(rest);
  return pop3::Failure::kNone;
}

}  // namespace imap
