/*
 * Quotes a value only when the profile functions would otherwise change it on reading.
 */
#include "profile_text.h"

#include <cstring>

namespace {

// What the profile functions trim around a value.
bool IsTrimmed(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

}  // namespace

std::string ProfileText(const char* value) {
  const std::size_t length = std::strlen(value);
  // Must come before the look at value[length - 1], which an empty text doesn't have.
  if (length == 0) return {};
  const bool changesOnReading =
      IsTrimmed(value[0]) || IsTrimmed(value[length - 1]) || value[0] == '"' || value[0] == '\'';
  if (!changesOnReading) return value;
  return '"' + std::string(value, length) + '"';
}
