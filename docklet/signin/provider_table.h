// Where an account signs in: the providers known by their mail hosts (a table of data), or, for any
// other host, the issuer the account names, whose OpenID discovery document gives the endpoints
// (discovery_document.h).
#pragma once
#include <string>
#include <string_view>

#include "url_text.h"

namespace signin {

// What an authorization request and the token calls need of a provider.
struct ProviderEndpoints {
  std::string name;  // for messages: "Microsoft", "Google", or the issuer
  // The `iss` the redirect must carry when it carries one (RFC 9207); with `issuerIsPrefix`, the
  // beginning of it (a provider whose issuer names the tenant signed in to).
  std::string issuer;
  bool issuerIsPrefix = false;
  // The provider said it always sends `iss` (discovery: authorization_response_iss_parameter_supported):
  // a redirect without it is refused.
  bool issuerRequired = false;
  std::string authorizationEndpoint;
  std::string tokenEndpoint;
  std::string scope;  // space-separated
  FormFields extraAuthorizationFields;
};

// The protocol an account speaks, as the mail library chooses it: the host's scheme ("imap://",
// "imaps://", "pop3://", "pop3s://") wins, else ports 993 and 143 are IMAP and any other POP3.
bool IsImapAccount(std::string_view host, int port);
// The host name an account's server field names, lower-case, without scheme, port or path.
std::string BareHostName(std::string_view host);

// The provider whose table row serves this host (IMAP or POP3 scopes as the account speaks); false
// for a host no row names.
bool KnownProvider(std::string_view host, int port, ProviderEndpoints& endpoints);

}  // namespace signin
