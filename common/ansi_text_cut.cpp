#include "ansi_text_cut.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace ansi_text {
namespace {

// Whether `byte` begins a two-byte character in one of the double-byte ANSI code pages.
bool IsLeadByte(unsigned char byte, unsigned codePage) {
  switch (codePage) {
    case 932:  // Shift_JIS; 0xA1..0xDF are single-byte katakana
      return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
    case 936:  // GBK
    case 949:  // Unified Hangul
    case 950:  // Big5
      return byte >= 0x81 && byte <= 0xFE;
    default:
      return false;
  }
}

bool IsUtf8Continuation(char byte) { return (static_cast<unsigned char>(byte) & 0xC0) == 0x80; }

}  // namespace

#ifdef _WIN32
unsigned AnsiCodePage() { return GetACP(); }
#else
unsigned AnsiCodePage() { return 1252; }
#endif

std::size_t CharacterBoundaryAtOrBefore(std::string_view text, std::size_t limit, unsigned codePage) {
  if (limit >= text.size()) return text.size();
  if (codePage == kUtf8CodePage) {
    // Back over the continuation bytes to the start of the sequence the limit falls into.
    std::size_t end = limit;
    while (end > 0 && limit - end < 3 && IsUtf8Continuation(text[end])) --end;
    return IsUtf8Continuation(text[end]) ? limit : end;
  }
  if (!IsLeadByte(0x81, codePage)) return limit;
  // A trail byte can look like a lead byte, so only a walk from the start knows where characters begin.
  std::size_t at = 0;
  while (at < limit) {
    const std::size_t width = IsLeadByte(static_cast<unsigned char>(text[at]), codePage) ? 2 : 1;
    if (at + width > limit) break;
    at += width;
  }
  return at;
}

std::string CutToFit(std::string_view text, std::size_t maxBytes, unsigned codePage) {
  return std::string(text.substr(0, CharacterBoundaryAtOrBefore(text, maxBytes, codePage)));
}

}  // namespace ansi_text
