// Cutting 8-bit text to a byte limit between characters. The docklet and the dock show text in the
// system ANSI code page, which may be a double-byte one (Shift_JIS, GBK, Korean, Big5) or UTF-8;
// a cut inside a character would show a broken character or swallow the next one.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>

namespace ansi_text {

constexpr unsigned kUtf8CodePage = 65001;

// The system's ANSI code page (GetACP); without Windows, 1252, whose characters are one byte each.
unsigned AnsiCodePage();
// The largest position at or before `limit` where a character of `text` in `codePage` begins (or the
// text's size when `limit` lies beyond it). In UTF-8 a byte sequence that is no character is cut at
// `limit` as it stands.
std::size_t CharacterBoundaryAtOrBefore(std::string_view text, std::size_t limit, unsigned codePage);
// `text` cut to at most `maxBytes` bytes at a character boundary.
std::string CutToFit(std::string_view text, std::size_t maxBytes, unsigned codePage = AnsiCodePage());

}  // namespace ansi_text
