/*
 * Keeps the thumbprints of revoked certificates in two places, a set in the process and values in
 * the user's registry. RememberRevoked writes the set first, so a failed registry write still
 * leaves the certificate refused while the process runs; KnownRevoked asks in the same order.
 */
#include "revoked_certificates.h"

#include <mutex>
#include <set>

#include "win_resources.h"

namespace certificates {
namespace {

// What this process found, whatever the registry took.
struct FoundInProcess {
  // Guards the set, since lookup threads add to it while checks read it.
  std::mutex mutex;
  std::set<std::string> thumbprints;
};

FoundInProcess& Found() {
  static FoundInProcess found;
  return found;
}

bool InRegistry(const std::string& thumbprint) {
  DWORD value = 0;
  DWORD size = sizeof(value);
  // A value of another type, or a zero, counts as not revoked, just like a missing one.
  return RegGetValueA(HKEY_CURRENT_USER, kRevokedCertificatesKey, thumbprint.c_str(), RRF_RT_REG_DWORD, nullptr, &value,
                      &size) == ERROR_SUCCESS &&
         value != 0;
}

}  // namespace

std::string CertificateThumbprint(PCCERT_CONTEXT certificate) {
  BYTE hash[20];
  DWORD size = sizeof(hash);
  if (!certificate || !CertGetCertificateContextProperty(certificate, CERT_SHA1_HASH_PROP_ID, hash, &size) ||
      size != sizeof(hash)) {
    return {};
  }
  static const char kDigits[] = "0123456789ABCDEF";
  std::string text;
  for (BYTE b : hash) {
    text += kDigits[b >> 4];
    text += kDigits[b & 0xF];
  }
  return text;
}

bool KnownRevoked(const std::string& thumbprint) {
  // Without a thumbprint there is nothing to tell certificates apart by, and an empty value name
  // would mean the key's default value.
  if (thumbprint.empty()) return false;
  {
    FoundInProcess& found = Found();
    std::lock_guard<std::mutex> lock(found.mutex);
    if (found.thumbprints.count(thumbprint) != 0) return true;
  }
  return InRegistry(thumbprint);
}

void RememberRevoked(const std::string& thumbprint) {
  if (thumbprint.empty()) return;
  {
    FoundInProcess& found = Found();
    std::lock_guard<std::mutex> lock(found.mutex);
    found.thumbprints.insert(thumbprint);
  }
  if (InRegistry(thumbprint)) return;
  win::UniqueRegistryKey folder;
  if (RegCreateKeyExA(HKEY_CURRENT_USER, kRevokedCertificatesKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, folder.put(),
                      nullptr) != ERROR_SUCCESS) {
    return;
  }
  const DWORD revoked = 1;
  RegSetValueExA(folder.get(), thumbprint.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&revoked),
                 sizeof(revoked));
}

}  // namespace certificates
