/*
 * Turns transfer-encoded text back into bytes. DecodeTransferEncoding chooses a decoder by name
 * and copies the body for names it does not match. Quoted-printable and the Q encoding share one
 * loop and differ only in how they treat an underscore. No decoder reports failure; each returns
 * whatever it could read.
 */
#include "transfer_encoding.h"

#include <cstdint>

#include "ascii.h"

namespace mail_message {

namespace {

int Base64Value(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

std::string DecodeQuotedPrintableWith(std::string_view text, bool underscoreIsSpace) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '_' && underscoreIsSpace) {
      out += ' ';
      continue;
    }
    if (c != '=') {
      out += c;
      continue;
    }
    const std::size_t left = text.size() - i - 1;
    if (left >= 2 && HexValue(text[i + 1]) >= 0 && HexValue(text[i + 2]) >= 0) {
      // For "=3D" this is 3 * 16 + 13 = 61, the character "=".
      out += static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2]));
      i += 2;
      continue;
    }
    // A soft line break: "=", perhaps blanks the transport added, then the line end.
    std::size_t after = i + 1;
    while (after < text.size() && IsBlank(text[after])) ++after;
    if (after < text.size() && (text[after] == '\n' || text[after] == '\r')) {
      if (text[after] == '\r' && after + 1 < text.size() && text[after + 1] == '\n') ++after;
      // Leaves i on the last character of the line end; the loop's own increment then steps past
      // it.
      i = after;
      continue;
    }
    if (after == text.size()) break;                     // "=" or "= " at the very end: nothing more will come
    if (left == 1 && HexValue(text[i + 1]) >= 0) break;  // "=4" cut off before its second digit
    // Only the "=" is written here, and the characters after it go through the loop as ordinary
    // text.
    out += '=';
  }
  return out;
}

}  // namespace

std::string DecodeBase64(std::string_view text) {
  std::string out;
  out.reserve(text.size() / 4 * 3 + 3);
  std::uint32_t bits = 0;
  int bitCount = 0;
  for (char c : text) {
    if (c == '=') {
      // Dropping the leftover bits lets the next group start aligned: "QQ==QQ==" gives "AA".
      bits = 0;
      bitCount = 0;
      continue;
    }
    const int value = Base64Value(c);
    if (value < 0) continue;
    bits = (bits << 6) | static_cast<std::uint32_t>(value);
    bitCount += 6;
    // In "TWFu", T (19) and W (22) make 12 bits; the top 8 are 0x4D, "M", and 4 wait for the next
    // character.
    if (bitCount >= 8) {
      bitCount -= 8;
      out += static_cast<char>((bits >> bitCount) & 0xFF);
      bits &= (1u << bitCount) - 1;
    }
  }
  return out;
}

std::string DecodeQuotedPrintable(std::string_view text) { return DecodeQuotedPrintableWith(text, false); }

std::string DecodeQEncoding(std::string_view text) { return DecodeQuotedPrintableWith(text, true); }

std::string DecodeTransferEncoding(std::string_view body, std::string_view encodingName) {
  const std::string_view name = TrimAsciiWhitespace(encodingName);
  if (EqualsIgnoringAsciiCase(name, "base64")) return DecodeBase64(body);
  if (EqualsIgnoringAsciiCase(name, "quoted-printable")) return DecodeQuotedPrintable(body);
  return std::string(body);
}

}  // namespace mail_message
