#include "dpapi_protector.h"

#include <windows.h>
#include <wincrypt.h>

namespace {

// Frees a blob that DPAPI allocated, wiping it first when it held a secret.
class LocalBlob {
 public:
  explicit LocalBlob(bool secret) : secret_(secret) {}
  ~LocalBlob() {
    if (!blob.pbData) return;
    if (secret_) SecureZeroMemory(blob.pbData, blob.cbData);
    LocalFree(blob.pbData);
  }
  DATA_BLOB blob{};

 private:
  bool secret_;
};

DATA_BLOB In(const std::string& bytes) {
  return {static_cast<DWORD>(bytes.size()), reinterpret_cast<BYTE*>(const_cast<char*>(bytes.data()))};
}

}  // namespace

bool DpapiProtector::Protect(const std::string& clear, std::string& protectedBytes) {
  DATA_BLOB input = In(clear);
  LocalBlob output(false);
  if (!CryptProtectData(&input, L"mail account", nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &output.blob))
    return false;
  protectedBytes.assign(reinterpret_cast<const char*>(output.blob.pbData), output.blob.cbData);
  return true;
}

bool DpapiProtector::Unprotect(const std::string& protectedBytes, std::string& clear) {
  DATA_BLOB input = In(protectedBytes);
  LocalBlob output(true);
  if (!CryptUnprotectData(&input, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &output.blob))
    return false;
  clear.assign(reinterpret_cast<const char*>(output.blob.pbData), output.blob.cbData);
  return true;
}
