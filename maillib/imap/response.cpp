/*
 * Takes one complete server response apart into owned strings, so the input bytes may be reused
 * afterwards. ParseResponse tells continuation, tagged and untagged responses apart; status lines
 * are split further into code and text, while other data stays raw in `data`. That raw part is
 * then read with ParseValues, ParseNumbers or ParseEsearchAll, depending on the response.
 * ValueParser does the nested syntax by recursive descent, with one position and one item count
 * shared by all levels.
 */
#include "response.h"

#include <utility>

#include "ascii.h"

namespace imap {
namespace {

// BODYSTRUCTURE-like answers nest a few levels; nothing we ask for nests deeper than this.
constexpr int kMostDepth = 16;

using mail_message::AsciiUppercase;
using mail_message::EqualsIgnoringAsciiCase;

// Looser than the IMAP grammar: bytes from 0x80 up count as atom characters, and so does the
// backslash, so a flag like \Seen is read as one atom. The unsigned copy keeps high bytes from
// comparing as negative.
bool IsAtomChar(char c) {
  unsigned char u = static_cast<unsigned char>(c);
  return u > 0x20 && u != 0x7F && c != '(' && c != ')' && c != '{' && c != '"';
}

class ValueParser {
 public:
  explicit ValueParser(std::string_view text) : text_(text) {}

  bool ParseAll(std::vector<Value>& values) {
    for (;;) {
      SkipSpaces();
      if (position_ == text_.size()) return true;
      // count_ covers items at every depth, so the limit holds for the whole answer and not just
      // for this level.
      if (values.size() >= kMostValues || ++count_ > kMostValues) return false;
      values.emplace_back();
      if (!ParseOne(values.back(), 0)) return false;
    }
  }

 private:
  void SkipSpaces() {
    while (position_ < text_.size() && text_[position_] == ' ') ++position_;
  }

  // Needs position_ to be inside the text; both callers check that after skipping spaces. A "~"
  // starts a literal only when "{" follows, otherwise it begins an atom.
  bool ParseOne(Value& value, int depth) {
    char c = text_[position_];
    if (c == '(') return ParseList(value, depth);
    if (c == '"') return ParseQuoted(value);
    if (c == '{' || (c == '~' && position_ + 1 < text_.size() && text_[position_ + 1] == '{'))
      return ParseLiteral(value);
    return ParseAtom(value);
  }

  bool ParseList(Value& value, int depth) {
    // Bounds the recursion, and with it the stack a hostile answer could use: a top-level list has
    // depth 0, so sixteen nested lists parse and a seventeenth fails.
    if (depth >= kMostDepth) return false;
    value.kind = Value::Kind::kList;
    ++position_;
    for (;;) {
      SkipSpaces();
      if (position_ == text_.size()) return false;
      if (text_[position_] == ')') {
        ++position_;
        return true;
      }
      if (++count_ > kMostValues) return false;
      value.items.emplace_back();
      if (!ParseOne(value.items.back(), depth + 1)) return false;
    }
  }

  bool ParseQuoted(Value& value) {
    value.kind = Value::Kind::kString;
    ++position_;
    while (position_ < text_.size()) {
      char c = text_[position_++];
      if (c == '"') return true;
      if (c == '\r' || c == '\n') return false;
      // A backslash makes the next character literal, so "a\"b" yields a"b and the inner quote
      // does not end the string.
      if (c == '\\') {
        if (position_ == text_.size()) return false;
        c = text_[position_++];
      }
      value.text += c;
    }
    return false;
  }

  bool ParseLiteral(Value& value) {
    value.kind = Value::Kind::kString;
    if (text_[position_] == '~') ++position_;
    std::size_t close = text_.find('}', position_);
    if (close == std::string_view::npos) return false;
    std::uint32_t length = 0;
    std::string_view digits = text_.substr(position_ + 1, close - position_ - 1);
    // "{3+}" is read like "{3}".
    if (!digits.empty() && digits.back() == '+') digits.remove_suffix(1);
    // Zero needs its own test because ParseNumber refuses it; length then keeps its initial 0 and
    // the string is empty.
    if (digits.empty() || (digits != "0" && !ParseNumber(digits, length))) return false;
    position_ = close + 1;
    if (text_.substr(position_, 2) != "\r\n") return false;
    position_ += 2;
    // Written as a subtraction because position_ cannot exceed the size here, whereas adding a
    // large length to position_ could wrap where size_t has 32 bits.
    if (text_.size() - position_ < length) return false;
    value.text.assign(text_.substr(position_, length));
    position_ += length;
    return true;
  }

  // An atom; a bracketed section inside it ("BODY[HEADER.FIELDS (FROM)]<0>") belongs to it, spaces
  // and parentheses included.
  bool ParseAtom(Value& value) {
    std::size_t start = position_;
    while (position_ < text_.size()) {
      char c = text_[position_];
      if (c == '[') {
        std::size_t close = text_.find(']', position_);
        if (close == std::string_view::npos) return false;
        position_ = close + 1;
        continue;
      }
      if (!IsAtomChar(c)) break;
      ++position_;
    }
    // Nothing was consumed, as with a stray ")". Returning true here would let ParseAll add empty
    // values without moving forward.
    if (position_ == start) return false;
    value.text.assign(text_.substr(start, position_ - start));
    value.kind = Value::Kind::kAtom;
    // Only the bare word becomes kNil; a quoted "NIL" went through ParseQuoted and stays a string.
    if (EqualsIgnoringAsciiCase(value.text, "NIL")) {
      value.kind = Value::Kind::kNil;
      value.text.clear();
    }
    return true;
  }

  std::string_view text_;
  std::size_t position_ = 0;
  std::size_t count_ = 0;
};

// The next word (up to a space) of `rest`, which loses it and the space after it.
std::string_view TakeWord(std::string_view& rest) {
  std::size_t space = rest.find(' ');
  std::string_view word = rest.substr(0, space);
  // Exactly one space is removed, so two in a row make the next word empty. Callers decide whether
  // that is skipped or an error.
  rest = space == std::string_view::npos ? std::string_view() : rest.substr(space + 1);
  return word;
}

void ParseStatusText(std::string_view rest, Response& response) {
  if (!rest.empty() && rest.front() == '[') {
    // For "[UIDVALIDITY 7] ready" the code is UIDVALIDITY, its argument "7" and the text "ready".
    // Without a closing bracket the whole rest is kept as text.
    std::size_t close = rest.find(']');
    if (close != std::string_view::npos) {
      std::string_view inside = rest.substr(1, close - 1);
      std::string_view code = TakeWord(inside);
      response.code = AsciiUppercase(code);
      response.codeArgument.assign(inside);
      rest.remove_prefix(close + 1);
      if (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
    }
  }
  response.text.assign(rest);
}

}  // namespace

bool Value::IsAtom(std::string_view name) const { return kind == Kind::kAtom && EqualsIgnoringAsciiCase(text, name); }

// Accepts 1 to 4294967295 without leading zeros. Ten digits always fit the 64-bit sum, so the
// range check after the loop is enough: 4294967296 fails there. `number` is left alone on failure.
bool ParseNumber(std::string_view text, std::uint32_t& number) {
  if (text.empty() || text.size() > 10 || text[0] == '0') return false;
  std::uint64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
  }
  if (value > 0xFFFFFFFFu) return false;
  number = static_cast<std::uint32_t>(value);
  return true;
}

bool ParseNumbers(std::string_view data, std::size_t most, std::vector<std::uint32_t>& numbers) {
  numbers.clear();
  while (!data.empty()) {
    std::string_view word = TakeWord(data);
    // Extra spaces are tolerated, and empty data succeeds with no numbers, as for a SEARCH that
    // matched nothing.
    if (word.empty()) continue;
    std::uint32_t number = 0;
    if (numbers.size() >= most || !ParseNumber(word, number)) return false;
    numbers.push_back(number);
  }
  return true;
}

// For (TAG "P3") UID ALL 4:9,12 the set after ALL expands to 4 to 9 and 12, seven numbers. An
// answer without ALL succeeds with an empty list. On failure `numbers` may hold part of the set.
bool ParseEsearchAll(std::string_view data, std::size_t most, std::vector<std::uint32_t>& numbers) {
  numbers.clear();
  std::vector<Value> values;
  if (!ParseValues(data, values)) return false;
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (!values[i].IsAtom("ALL")) continue;
    if (i + 1 == values.size() || values[i + 1].kind != Value::Kind::kAtom) return false;
    std::string_view set = values[i + 1].text;
    while (!set.empty()) {
      std::size_t comma = set.find(',');
      std::string_view range = set.substr(0, comma);
      set = comma == std::string_view::npos ? std::string_view() : set.substr(comma + 1);
      std::size_t colon = range.find(':');
      std::uint32_t first = 0;
      std::uint32_t last = 0;
      if (!ParseNumber(range.substr(0, colon), first)) return false;
      last = first;
      if (colon != std::string_view::npos && !ParseNumber(range.substr(colon + 1), last)) return false;
      // A range may be written from either end: 9:4 means the same as 4:9.
      if (first > last) std::swap(first, last);
      // Checked before expanding, so a range like 1:4294967295 costs no memory. last - first is
      // one less than the count, hence >=; the right side cannot wrap, as the list never grows
      // beyond `most`.
      if (last - first >= most - numbers.size()) return false;
      // The counter has 64 bits because a 32-bit one would wrap to 0 after 4294967295 and the loop
      // would not end.
      for (std::uint64_t n = first; n <= last; ++n) numbers.push_back(static_cast<std::uint32_t>(n));
    }
  }
  return true;
}

bool ParseValues(std::string_view data, std::vector<Value>& values) {
  values.clear();
  return ValueParser(data).ParseAll(values);
}

// Looks only at the end of the line, which must come without its CRLF: "BODY[] {310}" gives 310.
// `length` is untouched when the result is false.
bool AnnouncedLiteral(std::string_view line, std::uint64_t& length) {
  if (line.size() < 3 || line.back() != '}') return false;
  std::size_t open = line.rfind('{');
  if (open == std::string_view::npos) return false;
  std::string_view digits = line.substr(open + 1, line.size() - open - 2);
  // Nineteen digits always fit into 64 bits, so the sum below cannot overflow.
  if (digits.empty() || digits.size() > 19) return false;
  std::uint64_t value = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
  }
  length = value;
  return true;
}

bool ParseResponse(std::string_view bytes, Response& response) {
  response = Response{};
  if (bytes.empty()) return false;
  if (bytes.front() == '+') {
    response.kind = Response::Kind::kContinuation;
    bytes.remove_prefix(1);
    if (!bytes.empty() && bytes.front() == ' ') bytes.remove_prefix(1);
    response.text.assign(bytes);
    return true;
  }
  std::string_view rest = bytes;
  std::string_view tag = TakeWord(rest);
  if (tag.empty()) return false;
  if (tag == "*") {
    response.kind = Response::Kind::kUntagged;
  } else {
    for (char c : tag) {
      if (!IsAtomChar(c)) return false;
    }
    response.kind = Response::Kind::kTagged;
    response.tag.assign(tag);
  }
  std::string_view word = TakeWord(rest);
  // In "* 3 FETCH (...)" the number comes first and the real word follows it. Tagged answers have
  // no such form and skip this.
  if (response.kind == Response::Kind::kUntagged && !word.empty() && word[0] >= '0' && word[0] <= '9') {
    // "* 0 EXISTS" is legal; ParseNumber refuses a leading zero elsewhere.
    if (word == "0") {
      response.number = 0;
    } else if (!ParseNumber(word, response.number)) {
      return false;
    }
    response.numbered = true;
    word = TakeWord(rest);
  }
  if (word.empty()) return false;
  response.word = AsciiUppercase(word);
  if (response.IsStatus()) {
    ParseStatusText(rest, response);
    // A tagged answer can only be OK, NO or BAD; BYE and PREAUTH are valid only untagged.
    return response.kind == Response::Kind::kUntagged || response.word == "OK" || response.word == "NO" ||
           response.word == "BAD";
  }
  if (response.kind == Response::Kind::kTagged) return false;
  response.data.assign(rest);
  return true;
}

}  // namespace imap
