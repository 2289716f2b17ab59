#include "message_lines.h"

#include <cstring>

#include "ansi_text_cut.h"

std::vector<std::string> StoredLines(const MailAccount& account, unsigned codePage) {
  if (account.messageCount <= 0) return {};
  std::vector<std::string> lines =
      SplitTerminated(account.headerList, sizeof account.headerList, static_cast<std::size_t>(account.messageCount));
  for (std::string& line : lines)
    if (line.size() > kDisplayLineBufferSize - 1)
      line = ansi_text::CutToFit(line, kDisplayLineBufferSize - 1, codePage);
  return lines;
}

std::vector<std::string> StoredLines(const MailAccount& account) {
  return StoredLines(account, ansi_text::AnsiCodePage());
}

std::string StoredLineId(const MailAccount& account, std::size_t index) {
  return index < account.messageIds.size() ? account.messageIds[index] : std::string();
}

int FindStoredLine(const MailAccount& account, const std::string& id) {
  if (id.empty()) return -1;
  // The lines really present bound the search as well, so an identity without a line is not found.
  const std::size_t lines = StoredLines(account).size();
  for (std::size_t i = 0; i < lines && i < account.messageIds.size(); ++i)
    if (account.messageIds[i] == id) return static_cast<int>(i);
  return -1;
}

// With three lines of 2 characters, index 1 gives start 3 and next 6: the rest moves down by 3
// bytes and the last 3 bytes are zeroed, since old bytes left there could read as one more line.
void RemoveStoredLine(MailAccount& account, std::size_t index) {
  if (index >= StoredLines(account).size()) return;
  char* const buffer = account.headerList;
  const std::size_t size = sizeof account.headerList;
  std::size_t start = 0;
  for (std::size_t i = 0; i < index; ++i) start += strnlen(buffer + start, size - start) + 1;
  const std::size_t next = start + strnlen(buffer + start, size - start) + 1;
  std::memmove(buffer + start, buffer + next, size - next);
  std::memset(buffer + size - (next - start), 0, next - start);
  if (index < account.messageIds.size()) account.messageIds.erase(account.messageIds.begin() + index);
  --account.messageCount;
}

void ForgetStoredLines(MailAccount& account) {
  std::memset(account.headerList, 0, sizeof account.headerList);
  account.messageIds.clear();
  account.messageCount = 0;
}

// "R&D" becomes "R&&D".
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
