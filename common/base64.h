// Base64 (the standard alphabet, with padding): the stored form of protected passwords, and SASL's.
#pragma once
#include <string>
#include <string_view>

namespace base64 {

std::string Encode(std::string_view bytes);
// False on characters outside the alphabet, misplaced padding or a length that is not a multiple of 4.
bool Decode(std::string_view text, std::string& bytes);

}  // namespace base64
