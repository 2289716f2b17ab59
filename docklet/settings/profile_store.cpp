#include "profile_store.h"

#include <windows.h>

#include <vector>

#include "profile_text.h"
#include "settings.h"

void ProfileStore::ReadText(const char* key, const char* fallback, char* out, std::size_t outSize) {
  // The profile functions would trim the fallback's trailing blanks: a missing key gets it as it is.
  if (!ReadRaw(key, out, outSize)) CopyText(out, outSize, fallback);
}

bool ProfileStore::ReadRaw(const char* key, char* out, std::size_t outSize) {
  // No settings value is a lone control character, so this fallback tells a missing key apart.
  static const char kMissing[] = "\x01";
  // Room for the quotes a value may be written in: the functions cut before they strip them.
  std::vector<char> value(outSize + kProfileQuotingOverhead);
  GetPrivateProfileStringA(section_, key, kMissing, value.data(), static_cast<DWORD>(value.size()), file_);
  if (value[0] == '\x01' && value[1] == '\0') return false;
  CopyText(out, outSize, value.data());
  return true;
}

void ProfileStore::WriteText(const char* key, const char* value) {
  WritePrivateProfileStringA(section_, key, ProfileText(value).c_str(), file_);
}
