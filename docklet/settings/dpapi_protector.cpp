/*
 * Stands between the password codec and DPAPI: Protect yields raw bytes that the codec turns into
 * base64, and Unprotect takes those bytes back once decoded. When either fails, the caller's
 * output string is left as it was.
 */
#include "dpapi_protector.h"

#include <windows.h>
#include <wincrypt.h>

#include "win_resources.h"

namespace {

// Borrows the string's bytes without copying them, so the string must outlive the blob. The
// const_cast is needed because DATA_BLOB holds a non-const pointer.
DATA_BLOB In(const std::string& bytes) {
  return {static_cast<DWORD>(bytes.size()), reinterpret_cast<BYTE*>(const_cast<char*>(bytes.data()))};
}

}  // namespace

bool DpapiProtector::Protect(const std::string& clear, std::string& protectedBytes) {
  DATA_BLOB input = In(clear);
  DATA_BLOB output{};
  if (!CryptProtectData(&input, L"mail account", nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &output))
    return false;
  // DPAPI allocates the output with LocalAlloc. It gets its owner before the copy, because assign
  // can throw.
  const win::UniqueLocal owned(output.pbData);
  protectedBytes.assign(reinterpret_cast<const char*>(output.pbData), output.cbData);
  return true;
}

bool DpapiProtector::Unprotect(const std::string& protectedBytes, std::string& clear) {
  DATA_BLOB input = In(protectedBytes);
  DATA_BLOB output{};
  if (!CryptUnprotectData(&input, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &output)) return false;
  // The clear password is wiped before its memory goes back, however this scope is left.
  const win::UniqueSecretLocal owned({output.pbData, output.cbData});
  clear.assign(reinterpret_cast<const char*>(output.pbData), output.cbData);
  return true;
}
