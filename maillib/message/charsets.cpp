/*
 * Turns bytes in a named charset into UTF-8. DecodeCharset reduces the name to a key, then tries
 * the ASCII and UTF-8 names, UTF-16, the built-in single-byte tables and last the system
 * converter; when none of them takes it, DecodeUnlabelled decides from the bytes themselves. Names
 * are compared as CharsetKey results on both sides, so case and punctuation don't matter.
 */
#include "charsets.h"

#include <cstdint>

#include "system_charsets.h"
#include "utf8.h"

namespace mail_message {

namespace {

bool IsAsciiAlnum(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

// The list is separated by spaces and its entries are reduced here, so key must already be a
// CharsetKey result. The last name has no space after it: substr then takes the whole rest and the
// loop ends.
bool HasNameKey(const char* names, std::string_view key) {
  std::string_view rest(names);
  while (!rest.empty()) {
    const std::size_t space = rest.find(' ');
    if (CharsetKey(rest.substr(0, space)) == key) return true;
    if (space == std::string_view::npos) break;
    rest.remove_prefix(space + 1);
  }
  return false;
}

bool IsAsciiKey(const std::string& key) {
  return key == "usascii" || key == "ascii" || key == "ansix341968" || key == "iso646us" || key == "us" ||
         key == "646" || key == "usascii7";
}

bool IsUtf8Key(const std::string& key) { return key == "utf8" || key == "unicode11utf8" || key == "xunicode20utf8"; }

std::string DecodeUtf16(std::string_view bytes, bool bigEndian) {
  std::string out;
  std::size_t i = 0;
  // A byte order mark overrides the order the caller asked for and is skipped, not decoded.
  if (bytes.size() >= 2) {
    const auto b0 = static_cast<unsigned char>(bytes[0]);
    const auto b1 = static_cast<unsigned char>(bytes[1]);
    if (b0 == 0xFE && b1 == 0xFF) {
      bigEndian = true;
      i = 2;
    } else if (b0 == 0xFF && b1 == 0xFE) {
      bigEndian = false;
      i = 2;
    }
  }
  auto unitAt = [&](std::size_t at) -> char32_t {
    const auto a = static_cast<unsigned char>(bytes[at]);
    const auto b = static_cast<unsigned char>(bytes[at + 1]);
    return bigEndian ? (a << 8 | b) : (b << 8 | a);
  };
  for (; i + 1 < bytes.size(); i += 2) {
    const char32_t unit = unitAt(i);
    // Needs a whole second unit, hence i + 3. D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 =
    // 0x1F600.
    if (unit >= 0xD800 && unit <= 0xDBFF && i + 3 < bytes.size()) {
      const char32_t low = unitAt(i + 2);
      if (low >= 0xDC00 && low <= 0xDFFF) {
        AppendUtf8(out, 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
        i += 2;
        continue;
      }
    }
    AppendUtf8(out, unit);  // a lone surrogate becomes U+FFFD there
  }
  // An odd last byte is half a unit and becomes one replacement character.
  if (i < bytes.size()) AppendUtf8(out, kReplacementCharacter);
  return out;
}

}  // namespace

std::string CharsetKey(std::string_view charsetName) {
  const std::size_t star = charsetName.find('*');
  if (star != std::string_view::npos) charsetName = charsetName.substr(0, star);
  std::string key;
  for (char c : charsetName) {
    if (IsAsciiAlnum(c)) key += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  }
  return key;
}

const SingleByteCharset* FindSingleByteCharset(std::string_view charsetName) {
  const std::string key = CharsetKey(charsetName);
  if (key.empty()) return nullptr;
  for (std::size_t i = 0; i < kSingleByteCharsetCount; ++i) {
    if (HasNameKey(kSingleByteCharsets[i].names, key)) return &kSingleByteCharsets[i];
  }
  return nullptr;
}

std::string DecodeSingleByte(std::string_view bytes, const SingleByteCharset& charset) {
  std::string out;
  out.reserve(bytes.size() + bytes.size() / 4);
  for (char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x80) {
      out += c;
    } else {
      AppendUtf8(out, charset.upperHalf[byte - 0x80]);
    }
  }
  return out;
}

std::string DecodeUnlabelled(std::string_view bytes) {
  if (IsValidUtf8(bytes)) return std::string(bytes);
  // The dereference relies on the tables listing windows-1252, as the lookup returns null for a
  // name it can't find.
  return DecodeSingleByte(bytes, *FindSingleByteCharset("windows-1252"));
}

std::string DecodeCharset(std::string_view bytes, std::string_view charsetName) {
  const std::string key = CharsetKey(charsetName);
  if (key.empty() || IsAsciiKey(key)) return DecodeUnlabelled(bytes);
  if (IsUtf8Key(key)) return ValidUtf8(bytes);
  if (key == "utf16" || key == "utf16be" || key == "ucs2") return DecodeUtf16(bytes, true);
  if (key == "utf16le") return DecodeUtf16(bytes, false);
  if (const SingleByteCharset* table = FindSingleByteCharset(key)) return DecodeSingleByte(bytes, *table);
  std::string decoded;
  // The converter gets the name with its punctuation, which the key has lost, but without a
  // language suffix.
  if (DecodeWithSystem(bytes, charsetName.substr(0, charsetName.find('*')), decoded)) return ValidUtf8(decoded);
  return DecodeUnlabelled(bytes);
}

}  // namespace mail_message
