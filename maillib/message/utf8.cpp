#include "utf8.h"

namespace mail_message {

namespace {

bool IsContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// Length of the sequence a lead byte starts and the range its second byte must lie in (the ranges
// exclude overlong forms, surrogates and values above U+10FFFF); 0 when the byte cannot lead.
struct LeadByte {
  int length;
  unsigned char secondMin;
  unsigned char secondMax;
};

LeadByte DescribeLead(unsigned char byte) {
  if (byte >= 0xC2 && byte <= 0xDF) return {2, 0x80, 0xBF};
  if (byte == 0xE0) return {3, 0xA0, 0xBF};
  if (byte >= 0xE1 && byte <= 0xEC) return {3, 0x80, 0xBF};
  if (byte == 0xED) return {3, 0x80, 0x9F};
  if (byte >= 0xEE && byte <= 0xEF) return {3, 0x80, 0xBF};
  if (byte == 0xF0) return {4, 0x90, 0xBF};
  if (byte >= 0xF1 && byte <= 0xF3) return {4, 0x80, 0xBF};
  if (byte == 0xF4) return {4, 0x80, 0x8F};
  return {0, 0, 0};
}

}  // namespace

char32_t NextCodePoint(std::string_view text, std::size_t& pos) {
  const auto lead = static_cast<unsigned char>(text[pos]);
  if (lead < 0x80) {
    ++pos;
    return lead;
  }
  const LeadByte shape = DescribeLead(lead);
  if (shape.length == 0) {
    ++pos;
    return kReplacementCharacter;
  }
  char32_t value = lead & (0x7F >> shape.length);
  std::size_t next = pos + 1;
  for (int i = 1; i < shape.length; ++i, ++next) {
    if (next >= text.size()) {
      pos = next;
      return kReplacementCharacter;
    }
    const auto byte = static_cast<unsigned char>(text[next]);
    const bool fits = i == 1 ? (byte >= shape.secondMin && byte <= shape.secondMax) : IsContinuation(byte);
    if (!fits) {
      pos = next;  // the offending byte starts the next read
      return kReplacementCharacter;
    }
    value = (value << 6) | (byte & 0x3F);
  }
  pos = next;
  return value;
}

bool IsValidUtf8(std::string_view bytes) {
  std::size_t pos = 0;
  while (pos < bytes.size()) {
    const std::size_t start = pos;
    if (NextCodePoint(bytes, pos) == kReplacementCharacter) {
      // A genuine U+FFFD in the text is three bytes EF BF BD; anything else reading as it is malformed.
      if (bytes.substr(start, pos - start) != "\xEF\xBF\xBD") return false;
    }
  }
  return true;
}

std::string ValidUtf8(std::string_view bytes) {
  if (IsValidUtf8(bytes)) return std::string(bytes);
  std::string out;
  out.reserve(bytes.size() + 8);
  std::size_t pos = 0;
  while (pos < bytes.size()) AppendUtf8(out, NextCodePoint(bytes, pos));
  return out;
}

std::size_t UnfinishedUtf8Tail(std::string_view bytes) {
  // Walk back over at most three continuation bytes to the lead byte of the last sequence.
  std::size_t back = 0;
  while (back < 3 && back < bytes.size() &&
         IsContinuation(static_cast<unsigned char>(bytes[bytes.size() - 1 - back]))) {
    ++back;
  }
  if (back == bytes.size()) return 0;
  const auto lead = static_cast<unsigned char>(bytes[bytes.size() - 1 - back]);
  const LeadByte shape = DescribeLead(lead);
  if (shape.length == 0 || static_cast<std::size_t>(shape.length) <= back + 1) return 0;
  // Only a prefix that could still become a valid sequence counts as unfinished.
  if (back >= 1) {
    const auto second = static_cast<unsigned char>(bytes[bytes.size() - back]);
    if (second < shape.secondMin || second > shape.secondMax) return 0;
  }
  return back + 1;
}

std::string CutToCharacters(std::string_view utf8, std::size_t maxCharacters) {
  std::string out;
  std::size_t pos = 0;
  std::size_t count = 0;
  while (pos < utf8.size() && count < maxCharacters) {
    AppendUtf8(out, NextCodePoint(utf8, pos));
    ++count;
  }
  return out;
}

}  // namespace mail_message
