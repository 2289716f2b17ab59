// An issuer's OpenID discovery document (OpenID Connect Discovery 1.0, RFC 8414): where it is, and the
// endpoints it names, accepted only when the document is the issuer's own and every endpoint is https.
#pragma once
#include <string>
#include <string_view>

#include "provider_table.h"

namespace signin {

// The document's address: the issuer without a trailing "/", then "/.well-known/openid-configuration".
std::string DiscoveryUrl(std::string_view issuer);

// The endpoints of the document `body` fetched for `issuer`; false with `problem` set when it is not
// the issuer's (its "issuer" differs), lacks an endpoint, names one that is not https, or does not
// offer S256 where it lists its PKCE methods. `scope` is what the account asks for.
bool ReadDiscoveryDocument(std::string_view body, std::string_view issuer, const std::string& scope,
                           ProviderEndpoints& endpoints, std::string& problem);

}  // namespace signin
