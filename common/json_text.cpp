/*
 * Parses a JSON text whose top level is an object and offers its members by name. Object::Parse
 * runs a Reader once over the text; the Reader keeps scalars and the strings of top-level arrays,
 * while deeper values are checked for form and then dropped. Any error makes the whole parse fail,
 * so no half-filled Object reaches a caller. The getters afterwards read the stored members and
 * answer a missing name or a wrong kind with an empty result instead of an error.
 */
#include "json_text.h"

#include <cstdint>

#include "utf8_append.h"

namespace json_text {
namespace {

// A forward-only reader over one position, `pos_`, which never passes the end of the text. Its
// methods return false at the first error and do not move back, so a Reader is of no use after a
// failure. Nesting counts the top object as 1, a member's value as 2 and an array's element as 3.
class Reader {
 public:
  Reader(std::string_view text, std::size_t maxDepth) : text_(text), maxDepth_(maxDepth) {}

  void SkipBlanks() {
    while (pos_ < text_.size() &&
           (text_[pos_] == ' ' || text_[pos_] == '\t' || text_[pos_] == '\n' || text_[pos_] == '\r'))
      ++pos_;
  }
  bool AtEnd() const { return pos_ >= text_.size(); }

  // The top-level object, its members into `members`.
  bool TopObject(std::map<std::string, Member>& members) {
    if (maxDepth_ < 1 || !Take('{')) return false;
    if (Take('}')) return true;
    do {
      std::string name;
      Member member;
      if (!Name(name) || !Value(member)) return false;
      members[name] = std::move(member);  // a repeated name: the last one, as most readers do
    } while (Take(','));
    return Take('}');
  }

 private:
  // Consumes `c` if it comes next after blanks. When it does not, only the blanks are gone, so
  // callers can try one character after another.
  bool Take(char c) {
    SkipBlanks();
    if (pos_ < text_.size() && text_[pos_] == c) {
      ++pos_;
      return true;
    }
    return false;
  }
  char Peek() {
    SkipBlanks();
    // At the end this gives '\0', which no case accepts, so a cut-off text fails in Number.
    return pos_ < text_.size() ? text_[pos_] : '\0';
  }

  // A member's name and the colon after it.
  bool Name(std::string& name) { return Peek() == '"' && String(name) && Take(':'); }

  // A top-level member's value.
  bool Value(Member& member) {
    switch (Peek()) {
      case '{':
        member.kind = Member::Kind::kObject;
        return SkipNested(2);
      case '[':
        member.kind = Member::Kind::kArray;
        return Array(member.strings);
      default:
        return Scalar(member);
    }
  }

  // A top-level member's array: its string elements are kept, nested values checked and skipped.
  bool Array(std::vector<std::string>& strings) {
    if (maxDepth_ < 2 || !Take('[')) return false;
    if (Take(']')) return true;
    do {
      const char next = Peek();
      if (next == '{' || next == '[') {
        if (!SkipNested(3)) return false;
        // In a do-while this goes to the Take(',') test, so a nested element is followed by a
        // comma or the closing bracket like any other.
        continue;
      }
      Member element;
      if (!Scalar(element)) return false;
      if (element.kind == Member::Kind::kString) strings.push_back(std::move(element.text));
    } while (Take(','));
    return Take(']');
  }

  // The object or array that begins here, at nesting `depth`, and all inside it; the brackets still
  // open are kept in a list rather than on the stack.
  bool SkipNested(std::size_t depth) {
    // Holds opening brackets, innermost last. In {"a":[1]} it grows to "{[" before the 1, then ']'
    // and '}' must close it in that order.
    std::string open;
    for (;;) {
      // Here a value begins.
      const char next = Peek();
      bool valueEnded = true;
      if (next == '{' || next == '[') {
        // The brackets already open add to the starting depth: with a limit of 3 and `depth` 2, a
        // second bracket fits (2 + 1) and a third is refused (2 + 2).
        if (depth + open.size() > maxDepth_) return false;
        ++pos_;
        open.push_back(next);
        const char close = next == '{' ? '}' : ']';
        if (Take(close)) {
          open.pop_back();
        } else {
          // The bracket has content, so the outer loop must read a value next; in an object, its
          // name is read first.
          valueEnded = false;
          std::string ignored;
          if (next == '{' && !Name(ignored)) return false;
        }
      } else {
        Member ignored;
        if (!Scalar(ignored)) return false;
      }
      if (!valueEnded) continue;
      // After a value: a comma goes on in the innermost bracket, its closing one ends it.
      for (;;) {
        if (open.empty()) return true;
        if (Take(',')) {
          std::string ignored;
          if (open.back() == '{' && !Name(ignored)) return false;
          // Leaves only the inner loop. The outer one then demands a value, so a comma right
          // before a closing bracket is refused.
          break;
        }
        if (!Take(open.back() == '{' ? '}' : ']')) return false;
        open.pop_back();
      }
    }
  }

  bool Scalar(Member& member) {
    switch (Peek()) {
      case '"':
        member.kind = Member::Kind::kString;
        return String(member.text);
      case 't':
        member.kind = Member::Kind::kBoolean;
        member.boolean = true;
        return Word("true");
      case 'f':
        member.kind = Member::Kind::kBoolean;
        return Word("false");
      case 'n':
        member.kind = Member::Kind::kNull;
        return Word("null");
      default:
        member.kind = Member::Kind::kNumber;
        // Also takes every character that begins no other value; Number refuses it for want of a
        // digit.
        return Number(member.text);
    }
  }

  bool Word(std::string_view word) {
    // Compares at `pos_` itself, relying on the Peek in Scalar to have skipped the blanks.
    if (text_.substr(pos_, word.size()) != word) return false;
    pos_ += word.size();
    return true;
  }

  // Checks the form and keeps the text as written, without converting it: "-1.5e3" stays those six
  // characters. At least one digit is needed before the point, after it and in the exponent.
  bool Number(std::string& out) {
    const std::size_t start = pos_;
    if (pos_ < text_.size() && text_[pos_] == '-') ++pos_;
    const std::size_t digits = pos_;
    while (pos_ < text_.size() && text_[pos_] >= '0' && text_[pos_] <= '9') ++pos_;
    if (pos_ == digits) return false;
    if (pos_ < text_.size() && text_[pos_] == '.') {
      const std::size_t fraction = ++pos_;
      while (pos_ < text_.size() && text_[pos_] >= '0' && text_[pos_] <= '9') ++pos_;
      if (pos_ == fraction) return false;
    }
    if (pos_ < text_.size() && (text_[pos_] == 'e' || text_[pos_] == 'E')) {
      ++pos_;
      if (pos_ < text_.size() && (text_[pos_] == '+' || text_[pos_] == '-')) ++pos_;
      const std::size_t exponent = pos_;
      while (pos_ < text_.size() && text_[pos_] >= '0' && text_[pos_] <= '9') ++pos_;
      if (pos_ == exponent) return false;
    }
    out.assign(text_.substr(start, pos_ - start));
    return true;
  }

  bool Hex4(uint32_t& value) {
    if (text_.size() - pos_ < 4) return false;
    value = 0;
    for (int i = 0; i < 4; ++i) {
      const char c = text_[pos_++];
      value <<= 4;
      if (c >= '0' && c <= '9')
        value |= static_cast<uint32_t>(c - '0');
      else if (c >= 'a' && c <= 'f')
        value |= static_cast<uint32_t>(c - 'a' + 10);
      else if (c >= 'A' && c <= 'F')
        value |= static_cast<uint32_t>(c - 'A' + 10);
      else
        return false;
    }
    return true;
  }

  bool String(std::string& out) {
    out.clear();
    if (!Take('"')) return false;
    // From here the text is read directly and not through Take or Peek, which would swallow blanks
    // inside the string.
    while (pos_ < text_.size()) {
      const char c = text_[pos_++];
      if (c == '"') return true;
      // The cast matters where char is signed: bytes from 0x80 up would be negative there and be
      // refused as control characters.
      if (static_cast<unsigned char>(c) < 0x20) return false;
      if (c != '\\') {
        out += c;
        continue;
      }
      if (pos_ >= text_.size()) return false;
      const char escape = text_[pos_++];
      switch (escape) {
        case '"':
        case '\\':
        case '/':
          out += escape;
          break;
        case 'b':
          out += '\b';
          break;
        case 'f':
          out += '\f';
          break;
        case 'n':
          out += '\n';
          break;
        case 'r':
          out += '\r';
          break;
        case 't':
          out += '\t';
          break;
        case 'u': {
          uint32_t code = 0;
          if (!Hex4(code)) return false;
          // A high surrogate counts only with a low one right after it: D83D and DE00 give 0x10000
          // + (0x3D << 10) + 0x200 = 0x1F600. Either half alone is refused.
          if (code >= 0xD800 && code < 0xDC00) {
            uint32_t low = 0;
            if (text_.substr(pos_, 2) != "\\u") return false;
            pos_ += 2;
            if (!Hex4(low) || low < 0xDC00 || low >= 0xE000) return false;
            code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
          } else if (code >= 0xDC00 && code < 0xE000) {
            return false;
          }
          utf8_text::AppendUtf8(out, code);
          break;
        }
        default:
          return false;
      }
    }
    return false;
  }

  std::string_view text_;
  std::size_t maxDepth_;
  std::size_t pos_ = 0;
};

}  // namespace

std::optional<Object> Object::Parse(std::string_view text, std::size_t maxDepth) {
  Object object;
  Reader reader(text, maxDepth);
  if (!reader.TopObject(object.members_)) return std::nullopt;
  reader.SkipBlanks();
  // Anything but blanks after the closing brace refuses the text.
  if (!reader.AtEnd()) return std::nullopt;
  return object;
}

// The pointer leads into the object's own map and is valid only as long as the object is.
const Member* Object::Find(const std::string& name) const {
  const auto found = members_.find(name);
  return found == members_.end() ? nullptr : &found->second;
}

std::string Object::String(const std::string& name) const {
  const Member* member = Find(name);
  return member && member->kind == Member::Kind::kString ? member->text : std::string();
}

// Takes a number or a string of digits, so 3600 and "3600" both give 3600; a sign, a point or an
// exponent gives nothing.
std::optional<long long> Object::WholeNumber(const std::string& name) const {
  const Member* member = Find(name);
  if (!member || (member->kind != Member::Kind::kNumber && member->kind != Member::Kind::kString)) return std::nullopt;
  const std::string& text = member->text;
  // Twelve digits stay far below the limit of long long, so the sum below cannot overflow.
  if (text.empty() || text.size() > 12) return std::nullopt;
  long long value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  return value;
}

bool Object::True(const std::string& name) const {
  const Member* member = Find(name);
  // Only the JSON word true counts; the string "true" and the number 1 do not.
  return member && member->kind == Member::Kind::kBoolean && member->boolean;
}

}  // namespace json_text
