// Server certificates found revoked, remembered for good: a revocation list that later cannot be
// had (a revocation server out of reach, or Wine's cache, which calls a listed certificate good once
// it holds the list) must not make a withdrawn certificate good again. Kept beside the TLS memory in
// the current user's registry, one value per certificate under kRevokedCertificatesKey, and in the
// process, for a registry that cannot be written.
#pragma once

#define SECURITY_WIN32
#include <winsock2.h>
#include <windows.h>
#include <wincrypt.h>

#include <string>

namespace certificates {

constexpr char kRevokedCertificatesKey[] = "Software\\Postwren Docklet\\Revoked server certificates";

// The certificate's thumbprint (SHA-1 of its encoding) in upper-case hex; "" when it cannot be had.
std::string CertificateThumbprint(PCCERT_CONTEXT certificate);

// Whether the certificate with this thumbprint was found revoked before, in this process or an earlier one.
bool KnownRevoked(const std::string& thumbprint);
// Remembers it in the process and, best effort, in the registry.
void RememberRevoked(const std::string& thumbprint);

}  // namespace certificates
