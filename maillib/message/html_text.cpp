/*
 * Turns HTML into plain text in one forward pass, without building a tree. HtmlToText looks at the
 * byte at pos, passes tags through ReadTag to ApplyTag and references to ReadCharacterReference,
 * and moves pos forward at each step. What is to be shown goes to TextBuilder, which holds back
 * spaces and block breaks until more text arrives, so that runs of them collapse. preDepth,
 * changed by ApplyTag and read by the main loop, turns that collapsing off for whitespace inside
 * pre elements. DeclaredHtmlCharset is a separate scan of the start of the document for a charset
 * name.
 */
#include "html_text.h"

#include <algorithm>
#include <cstdint>

#include "ascii.h"
#include "charsets.h"
#include "html_entities.h"
#include "utf8.h"

namespace mail_message {

namespace {

// How far into the document a <meta> charset declaration is looked for.
constexpr std::size_t kCharsetSniffLength = 4096;

bool IsAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsAsciiDigit(char c) { return c >= '0' && c <= '9'; }
bool IsHexDigit(char c) { return IsAsciiDigit(c) || (LowerAscii(c) >= 'a' && LowerAscii(c) <= 'f'); }
bool IsCharsetNameCharacter(char c) {
  return IsAsciiLetter(c) || IsAsciiDigit(c) || c == '-' || c == '_' || c == ':' || c == '.';
}

std::size_t FindIgnoringCase(std::string_view text, std::string_view needle, std::size_t from) {
  if (needle.empty() || text.size() < needle.size()) return std::string_view::npos;
  for (std::size_t i = from; i + needle.size() <= text.size(); ++i) {
    if (EqualsIgnoringAsciiCase(text.substr(i, needle.size()), needle)) return i;
  }
  return std::string_view::npos;
}

bool IsOneOf(std::string_view name, std::initializer_list<const char*> names) {
  for (const char* candidate : names) {
    if (name == candidate) return true;
  }
  return false;
}

// Collects text the way a browser lays it out: collapsed whitespace, line breaks asked for by
// blocks written only once text follows them.
class TextBuilder {
 public:
  void Text(std::string_view utf8) {
    if (utf8.empty()) return;
    // Breaks go out before the held space, so a space that would start a line or the whole output
    // is dropped by the test below.
    WritePendingBreaks();
    if (pendingSpace_ && !out_.empty() && out_.back() != '\n') out_ += ' ';
    pendingSpace_ = false;
    out_ += utf8;
  }
  void CodePoint(char32_t c) {
    std::string utf8;
    AppendUtf8(utf8, c);
    Text(utf8);
  }
  void Space() { pendingSpace_ = true; }
  // Ends the line (1) or the paragraph (2) unless nothing has been written since the last one.
  void Break(int lineEnds) {
    // The larger request wins, not the sum: a closing p followed by an opening p asks for 2 twice
    // and still gives a single blank line.
    pendingBreaks_ = std::max(pendingBreaks_, lineEnds);
    pendingSpace_ = false;
  }
  // <br> and line ends inside <pre>: always one more line end.
  void ForcedLineEnd() {
    WritePendingBreaks();
    out_ += '\n';
    pendingSpace_ = false;
  }
  std::string Finish() {
    while (!out_.empty() && (out_.back() == '\n' || out_.back() == ' ')) out_.pop_back();
    // Moves the text out, so the builder is finished after this call.
    return std::move(out_);
  }

 private:
  void WritePendingBreaks() {
    if (pendingBreaks_ == 0) return;
    // Breaks asked for before any output are forgotten, so block tags at the start add no empty
    // lines. Line ends already written count: after a br and a closing p, one '\n' stands and 2
    // are wanted, so one more is added.
    if (!out_.empty()) {
      int trailing = 0;
      for (auto it = out_.rbegin(); it != out_.rend() && *it == '\n'; ++it) ++trailing;
      for (; trailing < pendingBreaks_; ++trailing) out_ += '\n';
    }
    pendingBreaks_ = 0;
  }

  std::string out_;
  bool pendingSpace_ = false;
  int pendingBreaks_ = 0;
};

char32_t NumericReferenceValue(std::string_view digits, bool hex) {
  std::uint32_t value = 0;
  for (char c : digits) {
    const std::uint32_t digit = IsAsciiDigit(c) ? c - '0' : (LowerAscii(c) - 'a' + 10);
    value = value * (hex ? 16 : 10) + digit;
    // Checked after each digit, so value is at most 0x10FFFF before the next multiplication and a
    // long row of digits cannot overflow 32 bits.
    if (value > 0x10FFFF) return kReplacementCharacter;
  }
  // Zero and the surrogate range are not characters that UTF-8 text may carry, so they get the
  // replacement character too.
  if (value == 0 || (value >= 0xD800 && value <= 0xDFFF)) return kReplacementCharacter;
  // Browsers read &#150; and its kind as Windows-1252, as their authors meant.
  if (value >= 0x80 && value <= 0x9F) return FindSingleByteCharset("windows-1252")->upperHalf[value - 0x80];
  return value;
}

char32_t NamedReferenceValue(std::string_view name) {
  const HtmlEntity* begin = kHtmlEntities;
  const HtmlEntity* end = kHtmlEntities + kHtmlEntityCount;
  // The binary search relies on kHtmlEntities being in byte order of name; an entry out of order
  // might not be found. A result of 0 means the name is unknown.
  const HtmlEntity* found = std::lower_bound(begin, end, name, [](const HtmlEntity& entity, std::string_view key) {
    return std::string_view(entity.name) < key;
  });
  return found != end && std::string_view(found->name) == name ? found->codePoint : 0;
}

// Decodes the character reference at html[pos] ('&'); returns the position after it, or pos when
// there is none (the '&' is then plain text).
std::size_t ReadCharacterReference(std::string_view html, std::size_t pos, char32_t& value) {
  std::size_t i = pos + 1;
  if (i < html.size() && html[i] == '#') {
    ++i;
    const bool hex = i < html.size() && (html[i] == 'x' || html[i] == 'X');
    if (hex) ++i;
    const std::size_t start = i;
    while (i < html.size() && (hex ? IsHexDigit(html[i]) : IsAsciiDigit(html[i]))) ++i;
    // No digits after "&#" or "&#x": returning pos leaves the '&' as plain text.
    if (i == start) return pos;
    value = NumericReferenceValue(html.substr(start, i - start), hex);
    return i < html.size() && html[i] == ';' ? i + 1 : i;
  }
  // The name is the whole run of letters and digits, up to 32. So "&copy2024" gives "copy2024",
  // which is not among the names accepted without ';' and stays text.
  const std::size_t start = i;
  while (i < html.size() && i - start < 32 && (IsAsciiLetter(html[i]) || IsAsciiDigit(html[i]))) ++i;
  const std::string_view name = html.substr(start, i - start);
  if (name.empty()) return pos;
  const bool terminated = i < html.size() && html[i] == ';';
  // Without the ';' only the references old pages leave bare are taken ("&nbsp" but not "AT&T").
  if (!terminated && !IsOneOf(name, {"amp", "lt", "gt", "quot", "nbsp", "copy", "reg"})) return pos;
  value = NamedReferenceValue(name);
  if (value == 0) return pos;
  return terminated ? i + 1 : i;
}

struct Tag {
  std::string name;  // lower-cased
  bool closing = false;
  std::size_t end = 0;  // position after '>'
};

// Reads the tag at html[pos] ('<' then a letter or '/'). Quoted attribute values may hold '>'.
// Returns false when the document ends inside the tag.
bool ReadTag(std::string_view html, std::size_t pos, Tag& tag) {
  std::size_t i = pos + 1;
  if (i < html.size() && html[i] == '/') {
    tag.closing = true;
    ++i;
  }
  // The name stays empty for a '/' followed directly by '>'; ApplyTag has no rule for that and
  // writes nothing.
  const std::size_t nameStart = i;
  while (i < html.size() && (IsAsciiLetter(html[i]) || IsAsciiDigit(html[i]) || html[i] == '-' || html[i] == ':')) ++i;
  tag.name = AsciiLowercase(html.substr(nameStart, i - nameStart));
  while (i < html.size()) {
    const char c = html[i];
    if (c == '>') {
      tag.end = i + 1;
      return true;
    }
    // Quotes count only right after '=' and blanks, so a stray apostrophe between attributes hides
    // nothing. For title="a>b" i jumps past the closing quote, and the '>' inside does not end the
    // tag.
    if (c == '=') {
      ++i;
      while (i < html.size() && IsAsciiWhitespace(html[i])) ++i;
      if (i < html.size() && (html[i] == '"' || html[i] == '\'')) {
        const std::size_t close = html.find(html[i], i + 1);
        if (close == std::string_view::npos) {
          // An unmatched quote: end the tag at the next '>' rather than swallow the document.
          const std::size_t gt = html.find('>', i);
          if (gt == std::string_view::npos) return false;
          tag.end = gt + 1;
          return true;
        }
        i = close + 1;
      }
      // i already stands on the next unread character. It may be the '>' that ends the tag, as
      // after an empty "href=", so it must not be stepped over.
      continue;
    }
    ++i;
  }
  return false;
}

// Where the content of a raw-text element (script, style) ends: after its closing tag.
std::size_t SkipRawText(std::string_view html, std::size_t pos, const std::string& name) {
  const std::size_t close = FindIgnoringCase(html, "</" + name, pos);
  // An element that is never closed takes the rest of the document with it.
  if (close == std::string_view::npos) return html.size();
  const std::size_t gt = html.find('>', close);
  return gt == std::string_view::npos ? html.size() : gt + 1;
}

// Block tags ask for the same break when opening and closing, which is harmless because Break
// merges requests. Names without a rule here change nothing, so inline tags such as b vanish
// without splitting a word.
void ApplyTag(const Tag& tag, TextBuilder& text, int& preDepth) {
  const std::string& name = tag.name;
  if (name == "br") {
    text.ForcedLineEnd();
  } else if (name == "li") {
    text.Break(1);
    if (!tag.closing) text.Text("- ");
  } else if (name == "pre") {
    text.Break(2);
    // Clamped at 0, so a stray closing pre cannot cancel the opening one that comes after it.
    preDepth = std::max(0, preDepth + (tag.closing ? -1 : 1));
  } else if (IsOneOf(name, {"p", "h1", "h2", "h3", "h4", "h5", "h6", "blockquote", "ul", "ol", "dl", "table", "hr"})) {
    text.Break(2);
  } else if (IsOneOf(name,
                     {"div",   "tr",   "dt",      "dd",    "section",  "article", "header",     "footer", "nav",
                      "aside", "main", "address", "form",  "fieldset", "figure",  "figcaption", "center", "caption",
                      "body",  "html", "tbody",   "thead", "tfoot",    "legend",  "details",    "summary"})) {
    text.Break(1);
  } else if (IsOneOf(name, {"td", "th"})) {
    // Keeps the texts of neighbouring cells apart; the row itself ends through the break for tr.
    text.Space();
  }
}

}  // namespace

std::string HtmlToText(std::string_view html) {
  TextBuilder text;
  int preDepth = 0;
  std::size_t pos = 0;
  while (pos < html.size()) {
    const char c = html[pos];
    if (c == '<') {
      const std::string_view rest = html.substr(pos);
      // Must come before the general '!' case: a comment may hold '>' and ends at "-->", while
      // other declarations end at the first '>'.
      if (rest.substr(0, 4) == "<!--") {
        const std::size_t close = html.find("-->", pos + 4);
        pos = close == std::string_view::npos ? html.size() : close + 3;
        continue;
      }
      if (rest.size() >= 2 && (rest[1] == '!' || rest[1] == '?')) {
        const std::size_t close = html.find('>', pos);
        pos = close == std::string_view::npos ? html.size() : close + 1;
        continue;
      }
      if (rest.size() >= 2 && (IsAsciiLetter(rest[1]) || rest[1] == '/')) {
        Tag tag;
        // Leaving the loop keeps the text gathered so far.
        if (!ReadTag(html, pos, tag)) break;  // the document ends inside a tag
        pos = tag.end;
        // A stray closing tag must not start a skip, as the search for a further closing tag could
        // swallow the rest of the document.
        if (!tag.closing && IsOneOf(tag.name, {"script", "style", "title", "template"})) {
          pos = SkipRawText(html, pos, tag.name);
        } else {
          ApplyTag(tag, text, preDepth);
        }
        continue;
      }
      // A '<' before anything but a letter, '/', '!' or '?' is ordinary text, as in "a < b".
      text.Text("<");
      ++pos;
    } else if (c == '&') {
      char32_t value = 0;
      const std::size_t after = ReadCharacterReference(html, pos, value);
      if (after == pos) {
        text.Text("&");
        ++pos;
        continue;
      }
      pos = after;
      if (value == 0xA0) {
        text.Text(" ");  // a no-break space keeps its place, unlike collapsed whitespace
      } else if (value == '\n' && preDepth > 0) {
        text.ForcedLineEnd();
      } else if (value < 0x80 && IsAsciiWhitespace(static_cast<char>(value))) {
        text.Space();
      } else {
        text.CodePoint(value);
      }
    } else if (IsAsciiWhitespace(c)) {
      if (preDepth > 0) {
        // A '\r' matches neither branch and is dropped, so CRLF gives one line end; blanks and
        // tabs are written one by one and keep their number.
        if (c == '\n') {
          text.ForcedLineEnd();
        } else if (c != '\r') {
          text.Text(std::string_view(&html[pos], 1));
        }
      } else {
        text.Space();
      }
      ++pos;
    } else {
      // Takes everything up to the next '<', '&' or whitespace in one piece. Those are ASCII
      // bytes, so a multi-byte UTF-8 character is not cut.
      std::size_t end = pos + 1;
      while (end < html.size() && html[end] != '<' && html[end] != '&' && !IsAsciiWhitespace(html[end])) ++end;
      text.Text(html.substr(pos, end - pos));
      pos = end;
    }
  }
  return text.Finish();
}

std::string DeclaredHtmlCharset(std::string_view html) {
  const std::string_view head = html.substr(0, kCharsetSniffLength);
  std::size_t meta = FindIgnoringCase(head, "<meta", 0);
  while (meta != std::string_view::npos) {
    // find gives npos when '>' is missing or lies beyond the sniffed part; min turns that into the
    // end of head.
    const std::size_t tagEnd = std::min(head.find('>', meta), head.size());
    const std::string_view tag = head.substr(meta, tagEnd - meta);
    // Searching the whole tag finds both forms: charset="utf-8" as an attribute, and
    // content="text/html; charset=utf-8".
    const std::size_t charset = FindIgnoringCase(tag, "charset", 0);
    if (charset != std::string_view::npos) {
      // 7 is the length of "charset". The loop then passes over '=', quotes and whitespace to
      // reach the name.
      std::size_t i = charset + 7;
      while (i < tag.size() && (IsAsciiWhitespace(tag[i]) || tag[i] == '=' || tag[i] == '"' || tag[i] == '\'')) ++i;
      const std::size_t start = i;
      while (i < tag.size() && IsCharsetNameCharacter(tag[i])) ++i;
      if (i > start) return std::string(tag.substr(start, i - start));
    }
    // Reached when this tag names no charset. If tagEnd is the end of head, nothing more is found
    // and the loop ends.
    meta = FindIgnoringCase(head, "<meta", tagEnd);
  }
  return {};
}

}  // namespace mail_message
