/*
 * Converts between numbers or booleans and the texts a SettingsStore holds, so a store itself
 * deals in text only.
 */
#include "settings_store.h"

#include <cstdio>

int32_t ParseNumber(const char* text, int32_t fallback) {
  while (*text == ' ' || *text == '\t') ++text;
  if (*text == '\0') return fallback;
  bool negative = false;
  if (*text == '-' || *text == '+') negative = *text++ == '-';
  int64_t value = 0;
  for (; *text >= '0' && *text <= '9'; ++text) {
    value = value * 10 + (*text - '0');
    // Clamping at every digit keeps the 64-bit value from overflowing however long the text is.
    // The bound is 2147483648 so that its negative, the lowest int32_t, still fits; a positive
    // value loses the extra 1 below.
    if (value > INT64_C(0x80000000)) value = INT64_C(0x80000000);
  }
  if (negative) value = -value;
  if (value > INT32_MAX) value = INT32_MAX;
  return static_cast<int32_t>(value);
}

int32_t ReadNumber(SettingsStore& store, const char* key, int32_t fallback) {
  char text[64];
  if (!store.ReadRaw(key, text, sizeof text)) return fallback;
  return ParseNumber(text, fallback);
}

bool ReadBoolean(SettingsStore& store, const char* key, bool fallback) {
  // The fallback travels as 1 or 0 and so passes the same comparison; a stored 2 reads as false.
  return ReadNumber(store, key, fallback ? 1 : 0) == 1;
}

void WriteNumber(SettingsStore& store, const char* key, int32_t value) {
  // The longest text, "-2147483648", takes 12 bytes with its terminator.
  char text[16];
  std::snprintf(text, sizeof text, "%ld", static_cast<long>(value));
  store.WriteText(key, text);
}
