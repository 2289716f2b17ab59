/*
 * Builds command arguments: strings as quoted text or as literals, and UIDs as compact sets.
 */
#include "command_text.h"

namespace imap {
namespace {

bool Quotable(std::string_view value) {
  for (char c : value) {
    unsigned char u = static_cast<unsigned char>(c);
    if (u == 0 || u >= 0x80 || c == '\r' || c == '\n') return false;
  }
  return true;
}

}  // namespace

CommandText& CommandText::AddString(std::string_view value) {
  if (Quotable(value)) {
    std::string quoted = "\"";
    for (char c : value) {
      if (c == '"' || c == '\\') quoted += '\\';
      quoted += c;
    }
    quoted += '"';
    return Add(quoted);
  }
  // The announcement ends the current text and an empty text follows the literal, so later Add
  // calls land behind it.
  parts_.back() += "{" + std::to_string(value.size()) + "}";
  parts_.emplace_back(value);
  parts_.emplace_back();
  return *this;
}

std::string UidSet(const std::vector<std::uint32_t>& uids) {
  std::string set;
  for (std::size_t i = 0; i < uids.size();) {
    // Runs collapse: for 3, 4, 5, 9 the first run ends at index 2 and the result is "3:5,9".
    std::size_t end = i;
    while (end + 1 < uids.size() && uids[end + 1] == uids[end] + 1) ++end;
    if (!set.empty()) set += ',';
    set += std::to_string(uids[i]);
    if (end > i) set += ":" + std::to_string(uids[end]);
    i = end + 1;
  }
  return set;
}

}  // namespace imap
