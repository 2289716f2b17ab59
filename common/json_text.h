// JSON objects from the outside (RFC 8259): token endpoints' answers, discovery documents, the failure
// challenges of bearer-token logins. One object is read into its top-level members; nested objects
// are checked and skipped, arrays keep their strings. Anything that is not one well-formed object (or
// nests deeper than asked) is refused whole. Nesting is followed without recursion, so no input can
// run the stack out.
#pragma once
#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace json_text {

struct Member {
  enum class Kind { kString, kNumber, kBoolean, kNull, kArray, kObject };
  Kind kind = Kind::kNull;
  std::string text;  // a string (UTF-8); a number as written
  bool boolean = false;
  std::vector<std::string> strings;  // an array's string elements
};

class Object {
 public:
  // Objects and arrays inside each other, the object itself counted.
  static constexpr std::size_t kMaxDepth = 32;
  // For texts whose nested members are only skipped, however deep.
  static constexpr std::size_t kAnyDepth = static_cast<std::size_t>(-1);

  // Empty when `text` is not a single JSON object nested at most `maxDepth` deep.
  static std::optional<Object> Parse(std::string_view text, std::size_t maxDepth = kMaxDepth);

  const Member* Find(const std::string& name) const;
  // The member when it is a string; empty otherwise.
  std::string String(const std::string& name) const;
  // A number member (or a string of digits, which some servers send) as a whole number of seconds
  // and the like; empty when missing, negative, fractional or absurd.
  std::optional<long long> WholeNumber(const std::string& name) const;
  bool True(const std::string& name) const;

 private:
  std::map<std::string, Member> members_;
};

}  // namespace json_text
