// Validates the server's certificate ourselves: chain to a root the Windows certificate store trusts,
// within its validity period, issued for the host name, not revoked. Schannel is told not to (Wine's
// own check accepts anything). The check itself is shared with the docklet's token calls
// (common/certificates/server_certificate_check.h); this takes the certificate from the TLS context.
#pragma once

#define SECURITY_WIN32
#include <winsock2.h>
#include <windows.h>
#include <security.h>

#include <string>

#include "deadline.h"
#include "failure.h"

namespace maillib {

// Fetching revocation lists ends at `deadline` (kTimedOut once it has passed).
pop3::Failure CheckServerCertificate(CtxtHandle& context, const std::string& host, const pop3::Deadline& deadline);

}  // namespace maillib
