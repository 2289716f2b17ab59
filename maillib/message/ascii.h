// Small ASCII helpers for the protocol parts of mail (field names, MIME tokens), which ignore case.
#pragma once

#include <string>
#include <string_view>

namespace mail_message {

// Works on fixed ranges, not the C locale, so bytes from 0x80 up pass through unchanged.
inline char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
inline char UpperAscii(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// The value of a hex digit of either case, or -1.
inline int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  // 'C' gives 2 + 10 = 12.
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Line ends don't count here, unlike in IsAsciiWhitespace.
inline bool IsBlank(char c) { return c == ' ' || c == '\t'; }

inline bool IsAsciiWhitespace(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v';
}

inline bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b) {
  // Unequal sizes settle the answer and keep b[i] in range below.
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
  }
  return true;
}

inline std::string AsciiLowercase(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = LowerAscii(c);
  return out;
}

inline std::string AsciiUppercase(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = UpperAscii(c);
  return out;
}

// The result points into the caller's buffer, so it must not outlive that text. Text that is all
// whitespace gives an empty view, because both loops test for empty before they look at a
// character.
inline std::string_view TrimAsciiWhitespace(std::string_view text) {
  while (!text.empty() && IsAsciiWhitespace(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsAsciiWhitespace(text.back())) text.remove_suffix(1);
  return text;
}

}  // namespace mail_message
