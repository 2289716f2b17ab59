// Owners for the certificate and security-support kinds (crypt32, Schannel), as UniqueResource
// aliases beside those of win_resources.h. Apart from it because these headers need SECURITY_WIN32
// and must follow winsock2.h where a file uses sockets.
#pragma once

#define SECURITY_WIN32
#include <winsock2.h>
#include <windows.h>
#include <security.h>
#include <wincrypt.h>

#include "unique_resource.h"

namespace win {

struct FreeCertificateContextFn {
  void operator()(PCCERT_CONTEXT context) const noexcept { ::CertFreeCertificateContext(context); }
};
struct FreeCertificateChainFn {
  void operator()(PCCERT_CHAIN_CONTEXT chain) const noexcept { ::CertFreeCertificateChain(chain); }
};
struct CloseCertificateStoreFn {
  void operator()(HCERTSTORE store) const noexcept { ::CertCloseStore(store, 0); }
};
// SSPI handles are two-word records; the owner needs them comparable with the "none" value.
struct CredentialsHandle {
  CredHandle handle{};
  bool operator==(const CredentialsHandle& other) const {
    return handle.dwLower == other.handle.dwLower && handle.dwUpper == other.handle.dwUpper;
  }
};
struct FreeCredentialsHandleFn {
  void operator()(CredentialsHandle credentials) const noexcept { ::FreeCredentialsHandle(&credentials.handle); }
};

using UniqueCertificateContext = UniqueResource<PCCERT_CONTEXT, FreeCertificateContextFn>;
using UniqueCertificateChain = UniqueResource<PCCERT_CHAIN_CONTEXT, FreeCertificateChainFn>;
using UniqueCertificateStore = UniqueResource<HCERTSTORE, CloseCertificateStoreFn>;
// Credentials of the system's Schannel (the TLS channel frees its own through its security calls).
using UniqueCredentials = UniqueResource<CredentialsHandle, FreeCredentialsHandleFn>;

}  // namespace win
