// The JSON objects token endpoints and discovery documents answer with (RFC 8259), read into their
// top-level members. Nested objects are checked and skipped; arrays keep their strings. Anything that
// is not one well-formed object (or nests deeper than kMaxDepth) is refused whole.
#pragma once
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace signin {

struct JsonMember {
  enum class Kind { kString, kNumber, kBoolean, kNull, kArray, kObject };
  Kind kind = Kind::kNull;
  std::string text;  // a string (UTF-8); a number as written
  bool boolean = false;
  std::vector<std::string> strings;  // an array's string elements
};

class JsonObject {
 public:
  static constexpr int kMaxDepth = 32;

  // Empty when `text` is not a single JSON object.
  static std::optional<JsonObject> Parse(std::string_view text);

  const JsonMember* Find(const std::string& name) const;
  // The member when it is a string; empty otherwise.
  std::string String(const std::string& name) const;
  // A number member (or a string of digits, which some servers send) as a whole number of seconds
  // and the like; empty when missing, negative, fractional or absurd.
  std::optional<long long> WholeNumber(const std::string& name) const;
  bool True(const std::string& name) const;

 private:
  std::map<std::string, JsonMember> members_;
};

}  // namespace signin
