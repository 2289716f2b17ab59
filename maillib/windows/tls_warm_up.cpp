#include "tls_warm_up.h"

#include <atomic>

#include "tls_credentials.h"
#include "win_resources.h"
#include "win_security_resources.h"

namespace maillib {
namespace {

void LoadRootsAndSchannel() {
  // Building one chain makes the default chain engine load the roots and keep them.
  win::UniqueCertificateStore root(CertOpenSystemStoreW(0, L"ROOT"));
  if (root) {
    win::UniqueCertificateContext any(CertEnumCertificatesInStore(root.get(), nullptr));
    if (any) {
      CERT_CHAIN_PARA para{};
      para.cbSize = sizeof(para);
      win::UniqueCertificateChain chain;
      CertGetCertificateChain(nullptr, any.get(), nullptr, nullptr, &para, 0, nullptr, chain.put());
    }
  }
  // The credentials the connections share, acquired before the first one needs them.
  SystemCredentialsCache().Get();
}

DWORD WINAPI WarmUp(void* module) {
  LoadRootsAndSchannel();  // everything it holds is released before the thread leaves
  // The thread holds a reference to this library, so the docklet may unload it meanwhile.
  FreeLibraryAndExitThread(static_cast<HMODULE>(module), 0);
}

}  // namespace

void StartTlsWarmUp() {
  static std::atomic<bool> started{false};
  if (started.exchange(true)) return;
  // Taken here, not in the thread: the library must stay loaded from this moment on.
  win::UniqueModule self;
  if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS, reinterpret_cast<LPCWSTR>(&WarmUp), self.put())) {
    return;
  }
  win::UniqueHandle thread(CreateThread(nullptr, 0, WarmUp, self.get(), 0, nullptr));
  // The thread now owns the reference.
  if (thread) self.release();
}

}  // namespace maillib
