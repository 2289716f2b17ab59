// SHA-256 (FIPS 180-4): the digest behind PKCE's S256 code challenge. Plain code, so that the
// challenge is the same in both builds and testable against the standard's vectors.
#pragma once
#include <array>
#include <cstdint>
#include <string_view>

namespace signin {

std::array<uint8_t, 32> Sha256(std::string_view bytes);

}  // namespace signin
