#include "profile_store.h"

#include <windows.h>

void ProfileStore::ReadText(const char* key, const char* fallback, char* out, std::size_t outSize) {
  GetPrivateProfileStringA(section_, key, fallback, out, static_cast<DWORD>(outSize), file_);
}

bool ProfileStore::ReadRaw(const char* key, char* out, std::size_t outSize) {
  // No settings value is a lone control character, so this fallback tells a missing key apart.
  static const char kMissing[] = "\x01";
  GetPrivateProfileStringA(section_, key, kMissing, out, static_cast<DWORD>(outSize), file_);
  return !(out[0] == '\x01' && out[1] == '\0');
}

void ProfileStore::WriteText(const char* key, const char* value) {
  WritePrivateProfileStringA(section_, key, value, file_);
}
