/*
 * Keeps one DWORD value per key under HKEY_CURRENT_USER and counts a server as secured when that
 * value exists, is a REG_DWORD and is not zero. Remembering asks SecuredBefore first and writes
 * only when the answer is no.
 */
#include "registry_tls_history.h"

#include <windows.h>

#include "win_resources.h"

namespace maillib {

bool RegistryTlsHistory::SecuredBefore(const std::string& key) {
  win::UniqueRegistryKey folder;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, kTlsHistoryKey, 0, KEY_QUERY_VALUE, folder.put()) != ERROR_SUCCESS) {
    return false;
  }
  DWORD value = 0;
  // On input this is the room available, so a value longer than four bytes fails the query and
  // counts as not secured.
  DWORD size = sizeof(value);
  DWORD type = 0;
  return RegQueryValueExA(folder.get(), key.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(&value), &size) ==
             ERROR_SUCCESS &&
         type == REG_DWORD && value != 0;
}

void RegistryTlsHistory::RememberSecured(const std::string& key) {
  if (SecuredBefore(key)) return;  // the common case costs no write
  win::UniqueRegistryKey folder;
  if (RegCreateKeyExA(HKEY_CURRENT_USER, kTlsHistoryKey, 0, nullptr, 0, KEY_SET_VALUE | KEY_QUERY_VALUE, nullptr,
                      folder.put(), nullptr) != ERROR_SUCCESS) {
    return;
  }
  const DWORD secured = 1;
  RegSetValueExA(folder.get(), key.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&secured), sizeof(secured));
}

}  // namespace maillib
