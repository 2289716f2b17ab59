// The system's own converter for the charsets that have no table here (Shift_JIS, GB2312, Big5,
// EUC-KR, UTF-7 ...): MultiByteToWideChar on Windows, iconv elsewhere.
#pragma once

#include <string>
#include <string_view>

namespace mail_message {

// Decodes bytes in charsetName to UTF-8 into utf8Out. False when the system does not know the
// charset; bytes it cannot decode become U+FFFD.
bool DecodeWithSystem(std::string_view bytes, std::string_view charsetName, std::string& utf8Out);

}  // namespace mail_message
