/*
 * Encodes random bytes as URL-ready text, hashes a verifier into its challenge, and compares
 * secrets.
 */
#include "pkce.h"

#include "base64.h"
#include "sha256.h"

namespace signin {

// 32 bytes encode to 44 characters, the last one "=", which leaves 43.
std::string Base64Url(std::string_view bytes) {
  std::string text = base64::Encode(bytes);
  while (!text.empty() && text.back() == '=') text.pop_back();
  for (char& c : text) {
    if (c == '+') c = '-';
    if (c == '/') c = '_';
  }
  return text;
}

std::string CodeVerifier(std::string_view randomBytes) { return Base64Url(randomBytes); }

std::string CodeChallenge(std::string_view verifier) {
  const auto digest = Sha256(verifier);
  return Base64Url(std::string_view(reinterpret_cast<const char*>(digest.data()), digest.size()));
}

// Only unequal lengths return early; differences are gathered with OR, so the loop runs to the
// end.
bool SameSecret(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  unsigned char difference = 0;
  for (std::size_t i = 0; i < a.size(); ++i) difference |= static_cast<unsigned char>(a[i] ^ b[i]);
  return difference == 0;
}

}  // namespace signin
