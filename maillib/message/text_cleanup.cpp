/*
 * Walks UTF-8 one code point at a time and writes back what is fit to show, either folded into one
 * line or kept as lines. Both functions hold whitespace or blank lines back until visible text
 * follows, which is how the ends stay trimmed. They read with NextCodePoint and write with
 * AppendUtf8, so malformed bytes come out as U+FFFD.
 */
#include "text_cleanup.h"

#include "utf8.h"

namespace mail_message {

namespace {

// Control characters, and marks that are invisible yet would show as '?' once converted to ANSI or
// could turn the displayed text around (the bidirectional overrides).
bool IsRemoved(char32_t c) {
  if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) return true;
  return c == 0x00AD || c == 0x034F || c == 0x061C || c == 0x180E || (c >= 0x200B && c <= 0x200F) ||
         (c >= 0x202A && c <= 0x202E) || (c >= 0x2060 && c <= 0x2064) || (c >= 0x2066 && c <= 0x2069) || c == 0xFEFF ||
         (c >= 0xFFF9 && c <= 0xFFFB);
}

bool IsSpace(char32_t c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v' || c == 0x00A0 || c == 0x2028 ||
         c == 0x2029 || c == 0x3000 || (c >= 0x2000 && c <= 0x200A) || c == 0x202F || c == 0x205F;
}

void TrimTrailingBlanks(std::string& text) {
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.pop_back();
}

}  // namespace

std::string SingleLine(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  bool pendingSpace = false;
  std::size_t pos = 0;
  while (pos < utf8.size()) {
    const char32_t c = NextCodePoint(utf8, pos);
    // This test must come before IsRemoved, which also matches tab, CR and LF: "a\r\nb" would
    // otherwise become "ab" instead of "a b".
    if (IsSpace(c)) {
      pendingSpace = !out.empty();
      continue;
    }
    if (IsRemoved(c)) continue;
    if (pendingSpace) out += ' ';
    pendingSpace = false;
    AppendUtf8(out, c);
  }
  return out;
}

std::string TidyLines(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size() + utf8.size() / 16);
  std::string line;
  int blankLines = 0;  // blank lines seen but not yet written
  auto endLine = [&]() {
    TrimTrailingBlanks(line);
    if (line.empty()) {
      ++blankLines;
    } else {
      // A gap is written only ahead of a later non-blank line, so three blank lines between
      // paragraphs give one.
      if (!out.empty() && blankLines > 0) out += "\r\n";
      blankLines = 0;
      out += line;
      out += "\r\n";
    }
    line.clear();
  };
  std::size_t pos = 0;
  while (pos < utf8.size()) {
    const char32_t c = NextCodePoint(utf8, pos);
    if (c == '\r') {
      if (pos < utf8.size() && utf8[pos] == '\n') ++pos;
      endLine();
    } else if (c == '\n' || c == 0x2028 || c == 0x2029) {
      endLine();
    } else if (c == '\t') {
      line += '\t';
    } else if (!IsRemoved(c)) {
      AppendUtf8(line, c);
    }
  }
  // The last line may have no line end of its own and would be lost without this call.
  endLine();
  return out;
}

}  // namespace mail_message
