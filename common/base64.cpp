/*
 * Converts between raw bytes and padded text, three bytes to four characters at a time. Encode and
 * Decode share one alphabet table: Encode indexes it, and Decode searches it through Sextet.
 * Neither keeps state between calls.
 */
#include "base64.h"

#include <cstring>

namespace base64 {
namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Gives -1 for a character outside the table. The test for zero matters because strchr would match
// the table's terminator and give 64.
int Sextet(char c) {
  const char* at = c ? std::strchr(kAlphabet, c) : nullptr;
  return at ? static_cast<int>(at - kAlphabet) : -1;
}

}  // namespace

std::string Encode(std::string_view bytes) {
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  for (std::size_t i = 0; i < bytes.size(); i += 3) {
    unsigned value = static_cast<unsigned char>(bytes[i]) << 16;
    if (i + 1 < bytes.size()) value |= static_cast<unsigned char>(bytes[i + 1]) << 8;
    if (i + 2 < bytes.size()) value |= static_cast<unsigned char>(bytes[i + 2]);
    out += kAlphabet[(value >> 18) & 63];
    out += kAlphabet[(value >> 12) & 63];
    out += i + 1 < bytes.size() ? kAlphabet[(value >> 6) & 63] : '=';
    out += i + 2 < bytes.size() ? kAlphabet[value & 63] : '=';
  }
  return out;
}

bool Decode(std::string_view text, std::string& bytes) {
  bytes.clear();
  if (text.size() % 4 != 0) return false;
  for (std::size_t i = 0; i < text.size(); i += 4) {
    int s[4];
    for (int k = 0; k < 4; ++k) s[k] = Sextet(text[i + k]);
    const bool last = i + 4 == text.size();
    // Padding counts in the last group alone; elsewhere '=' maps to -1 and fails. "TQ==" has
    // padding 2, so 19 and 16 make the single byte 77.
    const int padding = last ? (text[i + 3] == '=') + (text[i + 2] == '=') : 0;
    if (s[0] < 0 || s[1] < 0 || (padding < 2 && s[2] < 0) || (padding < 1 && s[3] < 0)) return false;
    if (padding == 1 && text[i + 2] == '=') return false;
    const unsigned value = (s[0] << 18) | (s[1] << 12) | ((padding < 2 ? s[2] : 0) << 6) | (padding < 1 ? s[3] : 0);
    bytes += static_cast<char>((value >> 16) & 0xFF);
    if (padding < 2) bytes += static_cast<char>((value >> 8) & 0xFF);
    if (padding < 1) bytes += static_cast<char>(value & 0xFF);
  }
  return true;
}

}  // namespace base64
