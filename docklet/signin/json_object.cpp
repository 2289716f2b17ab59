/*
 * Parses a JSON text in one forward pass and answers typed lookups on the top-level object's
 * members. A recursive reader shares one position among its methods; each returns false at the
 * first mismatch, and that failure travels up until Parse gives no object at all. Only the top
 * level is stored: nested objects are checked for form and dropped, and arrays keep just their
 * string elements. Numbers stay as text until a lookup converts them.
 */
#include "json_object.h"

#include <cstdint>

namespace signin {
namespace {

// Holds a view of the text, which must outlive the reader. pos_ never passes the end of the text,
// which the substr calls and the length subtraction in Hex4 rely on.
class Reader {
 public:
  explicit Reader(std::string_view text) : text_(text) {}

  void SkipBlanks() {
    while (pos_ < text_.size() &&
           (text_[pos_] == ' ' || text_[pos_] == '\t' || text_[pos_] == '\n' || text_[pos_] == '\r'))
      ++pos_;
  }
  bool AtEnd() const { return pos_ >= text_.size(); }
  bool Take(char c) {
    SkipBlanks();
    if (pos_ < text_.size() && text_[pos_] == c) {
      ++pos_;
      return true;
    }
    return false;
  }
  // Gives '\0' at the end of the text. In Value that falls to the number case, which fails for
  // want of a digit, so a truncated text needs no check of its own.
  char Peek() {
    SkipBlanks();
    return pos_ < text_.size() ? text_[pos_] : '\0';
  }

  // Chooses the kind from the first character alone. The member has to be a fresh one: the case
  // for false sets only the kind and leaves boolean at its default.
  bool Value(JsonMember& member, int depth) {
    if (depth > JsonObject::kMaxDepth) return false;
    switch (Peek()) {
      case '"':
        member.kind = JsonMember::Kind::kString;
        return String(member.text);
      case '{':
        member.kind = JsonMember::Kind::kObject;
        // The null map means the nested members are checked but not kept. The depth grows by one
        // per object or array, which bounds the recursion on hostile or broken input.
        return Object(nullptr, depth + 1);
      case '[':
        member.kind = JsonMember::Kind::kArray;
        return Array(member.strings, depth + 1);
      case 't':
        member.kind = JsonMember::Kind::kBoolean;
        member.boolean = true;
        return Word("true");
      case 'f':
        member.kind = JsonMember::Kind::kBoolean;
        return Word("false");
      case 'n':
        member.kind = JsonMember::Kind::kNull;
        return Word("null");
      default:
        member.kind = JsonMember::Kind::kNumber;
        return Number(member.text);
    }
  }

  // An object; its members go to `members` when given (the top level), else are only checked.
  bool Object(std::map<std::string, JsonMember>* members, int depth) {
    if (depth > JsonObject::kMaxDepth || !Take('{')) return false;
    if (Take('}')) return true;
    do {
      std::string name;
      JsonMember member;
      // A name must follow each comma, so {"a":1,} fails here: after the comma comes "}" and not a
      // quote.
      if (Peek() != '"' || !String(name) || !Take(':') || !Value(member, depth)) return false;
      if (members) (*members)[name] = std::move(member);  // a repeated name: the last one, as most readers do
    } while (Take(','));
    return Take('}');
  }

  bool Array(std::vector<std::string>& strings, int depth) {
    if (depth > JsonObject::kMaxDepth || !Take('[')) return false;
    if (Take(']')) return true;
    do {
      JsonMember element;
      if (!Value(element, depth)) return false;
      // Other elements are checked and dropped: ["a",1,["b"]] leaves only "a".
      if (element.kind == JsonMember::Kind::kString) strings.push_back(std::move(element.text));
    } while (Take(','));
    return Take(']');
  }

 private:
  // Does not look at what follows the word; "truex" fails in the caller, which finds neither a
  // comma nor a closing bracket.
  bool Word(std::string_view word) {
    if (text_.substr(pos_, word.size()) != word) return false;
    pos_ += word.size();
    return true;
  }

  // Checks the form and keeps the text as written, so 1.5e3 stays "1.5e3". A sign, point or
  // exponent without digits after it fails.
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

  // Writes one code point in one to four bytes: 0xE9 is below 0x800 and becomes 0xC3 0xA9.
  // Surrogates must be resolved before the call.
  static void AppendUtf8(std::string& out, uint32_t code) {
    if (code < 0x80) {
      out += static_cast<char>(code);
    } else if (code < 0x800) {
      out += static_cast<char>(0xC0 | (code >> 6));
      out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
      out += static_cast<char>(0xE0 | (code >> 12));
      out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (code >> 18));
      out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (code & 0x3F));
    }
  }

  bool String(std::string& out) {
    out.clear();
    if (!Take('"')) return false;
    while (pos_ < text_.size()) {
      const char c = text_[pos_++];
      if (c == '"') return true;
      // The cast is needed where char is signed: bytes of UTF-8 sequences would be negative there
      // and be taken for control characters.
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
          if (code >= 0xD800 && code < 0xDC00) {
            uint32_t low = 0;
            if (text_.substr(pos_, 2) != "\\u") return false;
            pos_ += 2;
            if (!Hex4(low) || low < 0xDC00 || low >= 0xE000) return false;
            // Joins a surrogate pair: D83D and DE00 give 0x10000 + 0xF400 + 0x200 = 0x1F600. The
            // highest pair gives 0x10FFFF, which still fits four bytes.
            code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
          } else if (code >= 0xDC00 && code < 0xE000) {
            return false;
          }
          AppendUtf8(out, code);
          break;
        }
        default:
          return false;
      }
    }
    return false;
  }

  std::string_view text_;
  std::size_t pos_ = 0;
};

}  // namespace

std::optional<JsonObject> JsonObject::Parse(std::string_view text) {
  JsonObject object;
  Reader reader(text);
  if (!reader.Object(&object.members_, 1)) return std::nullopt;
  reader.SkipBlanks();
  // Anything but blanks after the closing brace makes the whole text invalid.
  if (!reader.AtEnd()) return std::nullopt;
  return object;
}

// The pointer refers into this object's map and is good only as long as the object lives.
const JsonMember* JsonObject::Find(const std::string& name) const {
  const auto found = members_.find(name);
  return found == members_.end() ? nullptr : &found->second;
}

// An absent member, one of another kind and an empty string all give the same empty result; use
// Find where the difference matters.
std::string JsonObject::String(const std::string& name) const {
  const JsonMember* member = Find(name);
  return member && member->kind == JsonMember::Kind::kString ? member->text : std::string();
}

// Takes a number or a string of digits, so 3600 and "3600" both give 3600, while -5, 3.0 and 1e3
// give nothing. The limit of 12 characters keeps the value at 999999999999 or less, so the sum
// cannot overflow.
std::optional<long long> JsonObject::WholeNumber(const std::string& name) const {
  const JsonMember* member = Find(name);
  if (!member || (member->kind != JsonMember::Kind::kNumber && member->kind != JsonMember::Kind::kString))
    return std::nullopt;
  const std::string& text = member->text;
  if (text.empty() || text.size() > 12) return std::nullopt;
  long long value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  return value;
}

// Only the JSON literal counts; the string "true" gives false.
bool JsonObject::True(const std::string& name) const {
  const JsonMember* member = Find(name);
  return member && member->kind == JsonMember::Kind::kBoolean && member->boolean;
}

}  // namespace signin
