#include "message_lines.h"

#include <cstring>

namespace {

bool OnlyZerosFrom(const char* cursor, const char* end) {
  for (; cursor < end; ++cursor)
    if (*cursor) return false;
  return true;
}

}  // namespace

std::vector<std::string> StoredLines(const MailAccount& account) {
  std::vector<std::string> lines;
  const char* cursor = account.headerList;
  const char* const end = account.headerList + sizeof account.headerList;
  for (int32_t i = 0; i < account.messageCount && cursor < end; ++i) {
    const std::size_t length = strnlen(cursor, static_cast<std::size_t>(end - cursor));
    if (cursor + length == end) break;                     // not terminated within the buffer: not a stored line
    if (length == 0 && OnlyZerosFrom(cursor, end)) break;  // the unused rest of the buffer
    lines.emplace_back(cursor, length < kDisplayLineBufferSize - 1 ? length : kDisplayLineBufferSize - 1);
    cursor += length + 1;
  }
  return lines;
}

std::string MenuItemText(const std::string& text) {
  std::string shown;
  shown.reserve(text.size());
  for (char c : text) {
    shown += c;
    if (c == '&') shown += '&';
  }
  return shown;
}

std::string AccountEntry(const MailAccount& account) {
  return std::string(account.name, strnlen(account.name, sizeof account.name)) + " (" +
         std::to_string(account.messageCount) + ")";
}
