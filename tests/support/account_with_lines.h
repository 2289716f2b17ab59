// An account whose last check stored these display lines, NUL-separated in headerList as the check
// stores them, with `count` as its messageCount. Plain code: the native tests use it too.
#pragma once
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "settings.h"

inline MailAccount AccountWithLines(int32_t count, const std::vector<std::string>& lines) {
  MailAccount account = NewMailAccount(1);
  account.messageCount = count;
  std::size_t at = 0;
  for (const std::string& line : lines) {
    std::memcpy(account.headerList + at, line.c_str(), line.size() + 1);
    at += line.size() + 1;
  }
  return account;
}
