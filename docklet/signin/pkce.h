// PKCE (RFC 7636) with S256 and the `state` of an authorization request: a code verifier and a state
// from random bytes the caller draws from the system (system_random.h), and the challenge sent in the
// authorization URL.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>

namespace signin {

// Random bytes a verifier is made of: 32 give the 43 characters RFC 7636 asks for at least.
constexpr std::size_t kVerifierRandomBytes = 32;
constexpr std::size_t kStateRandomBytes = 16;

// Base64url (RFC 4648 section 5) without padding.
std::string Base64Url(std::string_view bytes);

// The code verifier for `randomBytes` (base64url of them).
std::string CodeVerifier(std::string_view randomBytes);
// BASE64URL(SHA256(ASCII(verifier))).
std::string CodeChallenge(std::string_view verifier);

// Equal texts, compared in a time that does not depend on where they differ (the state and issuer an
// attacker might probe for).
bool SameSecret(std::string_view a, std::string_view b);

}  // namespace signin
