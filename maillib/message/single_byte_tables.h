// The single-byte charsets mail uses, as tables of their upper halves (bytes 0x80-0xFF). Bytes below
// 0x80 are ASCII in all of them.
#pragma once

#include <cstddef>
#include <cstdint>

namespace mail_message {

struct SingleByteCharset {
  // The canonical name first, then the other names it goes by, separated by spaces.
  const char* names;
  // Code point of byte 0x80 + i; U+FFFD where the charset leaves the byte undefined.
  std::uint16_t upperHalf[128];
};

extern const SingleByteCharset kSingleByteCharsets[];
extern const std::size_t kSingleByteCharsetCount;

}  // namespace mail_message
