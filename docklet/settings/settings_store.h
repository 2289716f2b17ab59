// Access to one section of a settings file, key by key. The docklet's store is the Win32 profile file
// the dock names (profile_store.h); tests use an in-memory store that records the order of writes.
#pragma once
#include <cstddef>
#include <cstdint>

class SettingsStore {
 public:
  virtual ~SettingsStore() = default;
  // Fills `out` (`outSize` bytes including the terminator) with the key's text, or `fallback` when the
  // key is missing; texts longer than the buffer are cut.
  virtual void ReadText(const char* key, const char* fallback, char* out, std::size_t outSize) = 0;
  // True when the key is present; `out` then holds its text.
  virtual bool ReadRaw(const char* key, char* out, std::size_t outSize) = 0;
  virtual void WriteText(const char* key, const char* value) = 0;
};

// The value of a number key: optional sign and decimal digits (leading blanks skipped, anything after
// the digits ignored, "abc" reads as 0, values beyond 32 bits are clamped); `fallback` when the key is
// missing or empty.
int32_t ReadNumber(SettingsStore& store, const char* key, int32_t fallback);
// Booleans are true only when their number is exactly 1.
bool ReadBoolean(SettingsStore& store, const char* key, bool fallback);
void WriteNumber(SettingsStore& store, const char* key, int32_t value);
int32_t ParseNumber(const char* text, int32_t fallback);
