// Whether a server certificate is revoked, asked of its revocation servers. Wine does not keep to
// the retrieval timeout it is given, so the chain is built on a thread of its own, which the check
// waits for no longer than the call may wait; a thread that outlives its check goes on waiting for
// the server, its answer still counts (a revoked certificate is remembered), and it ends when the
// server answers or gives up. At most one such thread runs per revocation server: a check that finds
// one running for a server its certificate names takes that thread's answer when it asks about the
// same certificate and another check is still waiting for it; otherwise (the thread left behind by
// an earlier check, or asking about another certificate) the status counts as unknown, and no further
// thread is started.
#pragma once

#define SECURITY_WIN32
#include <winsock2.h>
#include <windows.h>
#include <wincrypt.h>

#include <string>

#include "steady_deadline.h"
#include "certificate_verdict.h"

namespace certificates {

// kRevoked, kTrusted (not revoked, or unknown), or kTimedOut once the call's deadline has passed.
// `chain` is the server certificate's verified chain; when none of its certificates but the root names
// a revocation server, nothing is asked.
CertificateVerdict CheckRevocation(PCCERT_CONTEXT server, PCCERT_CHAIN_CONTEXT chain, const std::string& thumbprint,
                                   const timing::Deadline& deadline);

}  // namespace certificates
