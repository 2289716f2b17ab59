// Validates a TLS server's certificate ourselves, the same way for the mail connections (Schannel, in
// the mail library) and the sign-in's token calls (WinHTTP, in the docklet): chain to a root the
// Windows certificate store trusts, within its validity period, issued for the host name, not revoked
// (a certificate once found revoked stays refused, see revoked_certificates.h).
#pragma once

#define SECURITY_WIN32
#include <winsock2.h>
#include <windows.h>
#include <wincrypt.h>

#include <string>

#include "certificate_verdict.h"
#include "steady_deadline.h"

namespace certificates {

// `server` is the certificate the server sent (its store holds the intermediates it sent with it);
// `host` the name the connection was made to. Fetching revocation lists ends at `deadline`.
CertificateVerdict CheckServerCertificate(PCCERT_CONTEXT server, const std::wstring& host,
                                          const timing::Deadline& deadline);

}  // namespace certificates
