/*
 * Builds the default records from the setting tables and provides the bounded helpers for copying
 * and splitting text. Each record starts zeroed, so a field that has no row is zero, false or
 * empty.
 */
#include "settings.h"

#include "settings_table.h"

#include <cstring>

void CopyText(char* destination, std::size_t destinationSize, const char* source) {
  if (destinationSize == 0) return;
  // A null source counts as empty. With a size of 5, "abcdef" is cut to "abcd". The memmove below
  // allows source and destination to overlap.
  std::size_t length = source ? strnlen(source, destinationSize - 1) : 0;
  if (length) std::memmove(destination, source, length);
  destination[length] = '\0';
}

std::vector<std::string> SplitTerminated(const char* buffer, std::size_t size, std::size_t maxCount) {
  std::vector<std::string> split;
  std::size_t at = 0;
  while (buffer && at < size && split.size() < maxCount) {
    const std::size_t length = strnlen(buffer + at, size - at);
    if (at + length == size) break;  // not terminated within the buffer
    // An empty string is kept only if something follows it: the 7 bytes "a", NUL, NUL, "b", NUL,
    // NUL, NUL give "a", "" and "b", and the last two NULs end the loop.
    if (length == 0) {
      std::size_t rest = at;
      while (rest < size && buffer[rest] == '\0') ++rest;
      if (rest == size) break;  // the unused rest of the buffer
    }
    split.emplace_back(buffer + at, length);
    at += length + 1;
  }
  return split;
}

namespace {

template <typename Record, std::size_t N, std::size_t Rows>
Record DefaultsOf(const SettingRow<Record, N> (&rows)[Rows]) {
  Record record{};
  for (const SettingRow<Record, N>& row : rows) {
    // A row has one member pointer set and the others null, so these tests pick the field without
    // looking at the kind.
    if (row.text) CopyText(record.*row.text, row.textDefault);
    if (row.number) record.*row.number = row.numberDefault;
    if (row.boolean) record.*row.boolean = row.numberDefault != 0;
  }
  return record;
}

}  // namespace

DockletSettings DefaultSettings() { return DefaultsOf(kSettingsRows); }

LabelSet DefaultLabels() { return DefaultsOf(kLabelRows); }

MailAccount NewMailAccount(uint32_t accountId) {
  MailAccount account{};
  account.accountId = accountId;
  account.port = kNewAccountPort;
  return account;
}

int32_t TotalMessageCount(const std::vector<MailAccount>& accounts) {
  uint32_t sum = 0;  // unsigned, so that an overflowing sum wraps instead of being undefined
  for (const MailAccount& account : accounts) sum += static_cast<uint32_t>(account.messageCount);
  return static_cast<int32_t>(sum);
}
