// Writing one character as UTF-8, for every reader that decodes text into it (mail headers and
// bodies, JSON strings).
#pragma once

#include <string>

namespace utf8_text {

constexpr char32_t kReplacementCharacter = 0xFFFD;

// Appends the UTF-8 form of codePoint; surrogates and values above U+10FFFF become U+FFFD.
void AppendUtf8(std::string& out, char32_t codePoint);

}  // namespace utf8_text
