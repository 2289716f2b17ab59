#include "tls_warm_up.h"

#define SECURITY_WIN32
#include <winsock2.h>
#include <windows.h>
#include <schannel.h>
#include <security.h>
#include <wincrypt.h>

#include <atomic>

#include "security_calls.h"

namespace maillib {
namespace {

DWORD WINAPI WarmUp(void* module) {
  // Building one chain makes the default chain engine load the roots and keep them.
  HCERTSTORE root = CertOpenSystemStoreW(0, L"ROOT");
  if (root) {
    PCCERT_CONTEXT any = CertEnumCertificatesInStore(root, nullptr);
    if (any) {
      CERT_CHAIN_PARA para{};
      para.cbSize = sizeof(para);
      PCCERT_CHAIN_CONTEXT chain = nullptr;
      if (CertGetCertificateChain(nullptr, any, nullptr, nullptr, &para, 0, nullptr, &chain)) {
        CertFreeCertificateChain(chain);
      }
      CertFreeCertificateContext(any);
    }
    CertCloseStore(root, 0);
  }
  // The same credentials a connection takes, so the same parts of Schannel get loaded.
  CredHandle credentials;
  bool modern = false;
  if (AcquireTlsCredentials(SystemSecurityCalls(), credentials, modern) == SEC_E_OK) {
    SystemSecurityCalls().FreeCredentials(credentials);
  }
  // The thread holds a reference to this library, so the docklet may unload it meanwhile.
  FreeLibraryAndExitThread(static_cast<HMODULE>(module), 0);
}

}  // namespace

void StartTlsWarmUp() {
  static std::atomic<bool> started{false};
  if (started.exchange(true)) return;
  // Taken here, not in the thread: the library must stay loaded from this moment on.
  HMODULE self = nullptr;
  if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS, reinterpret_cast<LPCWSTR>(&WarmUp), &self)) {
    return;
  }
  HANDLE thread = CreateThread(nullptr, 0, WarmUp, self, 0, nullptr);
  if (thread) {
    CloseHandle(thread);
  } else {
    FreeLibrary(self);
  }
}

}  // namespace maillib
