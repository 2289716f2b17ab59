#include "server_certificate_check.h"

#include <schannel.h>

#include "revocation_lookup.h"
#include "revoked_certificates.h"
#include "server_auth_chain.h"
#include "win_security_resources.h"

namespace certificates {

CertificateVerdict CheckServerCertificate(PCCERT_CONTEXT server, const std::wstring& host,
                                          const timing::Deadline& deadline) {
  if (!server) return CertificateVerdict::kUntrusted;
  // Once found revoked, refused for good, whatever a revocation server says (or fails to say) now.
  const std::string thumbprint = CertificateThumbprint(server);
  if (KnownRevoked(thumbprint)) return CertificateVerdict::kRevoked;

  char serverAuth[] = szOID_PKIX_KP_SERVER_AUTH;
  LPSTR usages[] = {serverAuth};
  CERT_CHAIN_PARA chainPara = ServerAuthChainPara(usages);
  win::UniqueCertificateChain chain;
  // The server's intermediate certificates come with it in its certificate's own store.
  if (!CertGetCertificateChain(nullptr, server, nullptr, server->hCertStore, &chainPara, 0, nullptr, chain.put()) ||
      !chain) {
    return CertificateVerdict::kUntrusted;
  }

  std::wstring serverName = host;
  SSL_EXTRA_CERT_CHAIN_POLICY_PARA ssl{};
  ssl.cbSize = sizeof(ssl);
  ssl.dwAuthType = AUTHTYPE_SERVER;
  ssl.fdwChecks = 0;
  ssl.pwszServerName = serverName.data();
  CERT_CHAIN_POLICY_PARA policyPara{};
  policyPara.cbSize = sizeof(policyPara);
  policyPara.pvExtraPolicyPara = &ssl;
  CERT_CHAIN_POLICY_STATUS policy{};
  policy.cbSize = sizeof(policy);
  if (!CertVerifyCertificateChainPolicy(CERT_CHAIN_POLICY_SSL, chain.get(), &policyPara, &policy)) {
    return CertificateVerdict::kUntrusted;
  }

  // Both verdicts count: Wine flags an incomplete chain in the trust status while its policy check
  // still passes it.
  const DWORD trust = chain.get()->TrustStatus.dwErrorStatus;
  const DWORD timeFlags = CERT_TRUST_IS_NOT_TIME_VALID | CERT_TRUST_IS_NOT_TIME_NESTED;
  const bool timeInvalid =
      (trust & CERT_TRUST_IS_NOT_TIME_VALID) || policy.dwError == static_cast<DWORD>(CERT_E_EXPIRED);
  const bool otherPolicyError = policy.dwError != 0 && policy.dwError != static_cast<DWORD>(CERT_E_EXPIRED) &&
                                policy.dwError != static_cast<DWORD>(CERT_E_CN_NO_MATCH);
  if ((trust & ~timeFlags) != 0 || otherPolicyError) return CertificateVerdict::kUntrusted;
  if (timeInvalid) return CertificateVerdict::kExpired;
  if (policy.dwError == static_cast<DWORD>(CERT_E_CN_NO_MATCH)) return CertificateVerdict::kWrongName;
  if (policy.dwError != 0) return CertificateVerdict::kUntrusted;

  // Revocation on a chain of its own, for every certificate but the root (which only its owner's trust
  // store can withdraw): with it in the chain above, Wine's policy check reports a status it could not
  // get in place of a name mismatch. A status that cannot be had (no CRL or OCSP address named, none
  // answering, or none answering in time) is accepted, as browsers do; a certificate known to be
  // revoked is not. A chain that names no revocation server at all needs no second chain.
  return CheckRevocation(server, chain.get(), thumbprint, deadline);
}

}  // namespace certificates
