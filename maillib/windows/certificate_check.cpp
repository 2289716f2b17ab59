#include "certificate_check.h"

#include <schannel.h>
#include <wincrypt.h>

#include <memory>

#include "bounded_wait.h"
#include "message/wide_text.h"
#include "win_security_resources.h"

namespace maillib {
namespace {

using pop3::Failure;

// Revocation servers get at most this long, less when the call has less left.
constexpr std::chrono::milliseconds kMostRevocationWait{15000};

// Chain parameters for a server certificate; `usages` holds the server-auth usage and outlives them.
CERT_CHAIN_PARA ServerAuthChainPara(LPSTR (&usages)[1]) {
  CERT_CHAIN_PARA para{};
  para.cbSize = sizeof(para);
  para.RequestedUsage.dwType = USAGE_MATCH_TYPE_AND;
  para.RequestedUsage.Usage.cUsageIdentifier = 1;
  para.RequestedUsage.Usage.rgpszUsageIdentifier = usages;
  return para;
}

// Whether the certificate is known to be revoked. Fetching revocation lists waits on servers too, at
// most the call's time left: Windows is told so, and since Wine does not listen, the chain is built on a
// thread of its own that the call waits for no longer.
Failure RevocationCheck(PCCERT_CONTEXT server, const pop3::Deadline& deadline) {
  const std::chrono::milliseconds wait = deadline.WaitLimit(kMostRevocationWait);
  if (wait.count() == 0) return Failure::kTimedOut;
  // The thread keeps what it uses: its own reference to the certificate, its own parameters.
  std::shared_ptr<const CERT_CONTEXT> certificate(CertDuplicateCertificateContext(server), CertFreeCertificateContext);
  const DWORD retrievalMs = static_cast<DWORD>(wait.count());
  DWORD trust = 0;
  const bool finished = RunWithin<DWORD>(
      wait,
      [certificate, retrievalMs] {
        char serverAuth[] = szOID_PKIX_KP_SERVER_AUTH;
        LPSTR usages[] = {serverAuth};
        CERT_CHAIN_PARA para = ServerAuthChainPara(usages);
        para.dwUrlRetrievalTimeout = retrievalMs;
        win::UniqueCertificateChain chain;
        if (!CertGetCertificateChain(
                nullptr, certificate.get(), nullptr, certificate->hCertStore, &para,
                CERT_CHAIN_REVOCATION_CHECK_CHAIN_EXCLUDE_ROOT | CERT_CHAIN_REVOCATION_ACCUMULATIVE_TIMEOUT, nullptr,
                chain.put()) ||
            !chain) {
          return DWORD{0};
        }
        return chain.get()->TrustStatus.dwErrorStatus;
      },
      [](DWORD&) {}, trust);
  if (!finished) return deadline.Passed() ? Failure::kTimedOut : Failure::kNone;
  return (trust & CERT_TRUST_IS_REVOKED) ? Failure::kCertificateRevoked : Failure::kNone;
}

}  // namespace

Failure CheckServerCertificate(CtxtHandle& context, const std::string& host, const pop3::Deadline& deadline) {
  win::UniqueCertificateContext server;
  if (QueryContextAttributesW(&context, SECPKG_ATTR_REMOTE_CERT_CONTEXT, server.put()) != SEC_E_OK || !server) {
    return Failure::kCertificateUntrusted;
  }

  char serverAuth[] = szOID_PKIX_KP_SERVER_AUTH;
  LPSTR usages[] = {serverAuth};
  CERT_CHAIN_PARA chainPara = ServerAuthChainPara(usages);
  win::UniqueCertificateChain chain;
  // The server's intermediate certificates come with it in its certificate's own store.
  if (!CertGetCertificateChain(nullptr, server.get(), nullptr, server.get()->hCertStore, &chainPara, 0, nullptr,
                               chain.put()) ||
      !chain) {
    return Failure::kCertificateUntrusted;
  }

  std::wstring serverName = mail_message::BytesToWide(host, CP_ACP);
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
    return Failure::kCertificateUntrusted;
  }

  // Both verdicts count: Wine flags an incomplete chain in the trust status while its policy check
  // still passes it.
  const DWORD trust = chain.get()->TrustStatus.dwErrorStatus;
  const DWORD timeFlags = CERT_TRUST_IS_NOT_TIME_VALID | CERT_TRUST_IS_NOT_TIME_NESTED;
  const bool timeInvalid =
      (trust & CERT_TRUST_IS_NOT_TIME_VALID) || policy.dwError == static_cast<DWORD>(CERT_E_EXPIRED);
  const bool otherPolicyError = policy.dwError != 0 && policy.dwError != static_cast<DWORD>(CERT_E_EXPIRED) &&
                                policy.dwError != static_cast<DWORD>(CERT_E_CN_NO_MATCH);
  if ((trust & ~timeFlags) != 0 || otherPolicyError) return Failure::kCertificateUntrusted;
  if (timeInvalid) return Failure::kCertificateExpired;
  if (policy.dwError == static_cast<DWORD>(CERT_E_CN_NO_MATCH)) return Failure::kCertificateWrongName;
  if (policy.dwError != 0) return Failure::kCertificateUntrusted;

  // Revocation on a chain of its own, for every certificate but the root (which only its owner's trust
  // store can withdraw): with it in the chain above, Wine's policy check reports a status it could not
  // get in place of a name mismatch. A status that cannot be had (no CRL or OCSP address named, none
  // answering, or none answering in time) is accepted, as browsers do; a certificate known to be
  // revoked is not.
  return RevocationCheck(server.get(), deadline);
}

}  // namespace maillib
