/*
 * Encodes bytes as padded base64 without line breaks, three bytes to four characters, then handles
 * one or two leftover bytes.
 */
#include "base64.h"

namespace pop3 {

std::string Base64Encode(std::string_view data) {
  static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string encoded;
  encoded.reserve((data.size() + 2) / 3 * 4);
  std::size_t i = 0;
  for (; i + 3 <= data.size(); i += 3) {
    unsigned value = static_cast<unsigned char>(data[i]) << 16 | static_cast<unsigned char>(data[i + 1]) << 8 |
                     static_cast<unsigned char>(data[i + 2]);
    // The value has at most 24 bits, so shifting by 18 leaves 0 to 63 and needs no mask.
    encoded += kAlphabet[value >> 18];
    encoded += kAlphabet[(value >> 12) & 63];
    encoded += kAlphabet[(value >> 6) & 63];
    encoded += kAlphabet[value & 63];
  }
  std::size_t rest = data.size() - i;
  if (rest) {
    unsigned value = static_cast<unsigned char>(data[i]) << 16;
    if (rest == 2) value |= static_cast<unsigned char>(data[i + 1]) << 8;
    encoded += kAlphabet[value >> 18];
    encoded += kAlphabet[(value >> 12) & 63];
    // One leftover byte gives two characters and "==", so "M" becomes "TQ=="; two give three
    // characters and "=".
    encoded += rest == 2 ? kAlphabet[(value >> 6) & 63] : '=';
    encoded += '=';
  }
  return encoded;
}

}  // namespace pop3
