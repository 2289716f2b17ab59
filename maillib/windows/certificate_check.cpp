/*
 * Takes the server's certificate out of a TLS context whose handshake is complete, has the shared
 * certificate check judge it for the host within the deadline, and turns the verdict into the
 * library's failure codes.
 */
#include "certificate_check.h"

#include <schannel.h>
#include <wincrypt.h>

#include "message/wide_text.h"
#include "server_certificate_check.h"
#include "win_security_resources.h"

namespace maillib {

using pop3::Failure;

Failure CheckServerCertificate(CtxtHandle& context, const std::string& host, const pop3::Deadline& deadline) {
  win::UniqueCertificateContext server;
  if (QueryContextAttributesW(&context, SECPKG_ATTR_REMOTE_CERT_CONTEXT, server.put()) != SEC_E_OK || !server) {
    return Failure::kCertificateUntrusted;
  }
  switch (certificates::CheckServerCertificate(server.get(), mail_message::BytesToWide(host, CP_ACP), deadline)) {
    case certificates::CertificateVerdict::kTrusted:
      return Failure::kNone;
    case certificates::CertificateVerdict::kExpired:
      return Failure::kCertificateExpired;
    case certificates::CertificateVerdict::kWrongName:
      return Failure::kCertificateWrongName;
    case certificates::CertificateVerdict::kRevoked:
      return Failure::kCertificateRevoked;
    case certificates::CertificateVerdict::kTimedOut:
      return Failure::kTimedOut;
    case certificates::CertificateVerdict::kUntrusted:
      break;
  }
  // Reached for kUntrusted and for a value no case names, so the result is a refusal unless the
  // check said kTrusted.
  return Failure::kCertificateUntrusted;
}

}  // namespace maillib
