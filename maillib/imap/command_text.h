// IMAP commands as sent: text, with strings that cannot go as quoted strings (8-bit bytes) kept apart
// as literals, which the session sends only after the server's go-ahead.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace imap {

class CommandText {
 public:
  CommandText() : parts_(1) {}
  explicit CommandText(std::string_view text) : parts_(1, std::string(text)) {}

  CommandText& Add(std::string_view text) {
    parts_.back() += text;
    return *this;
  }
  // A string argument: quoted when every byte allows it, else a literal.
  CommandText& AddString(std::string_view value);

  // Text, literal, text, literal, ..., text: one more text than literals, each text before a
  // literal ending in its announcement "{n}".
  const std::vector<std::string>& Parts() const { return parts_; }

 private:
  std::vector<std::string> parts_;
};

// UIDs, ascending and without repeats, as a sequence set with ranges ("3:7,9,12:13").
std::string UidSet(const std::vector<std::uint32_t>& uids);

}  // namespace imap
