// Host names to addresses within a call's deadline: getaddrinfo has no timeout of its own, and a
// resolver that does not answer would otherwise hold the call for as long as it likes.
#pragma once

#include <string>

#include "deadline.h"
#include "failure.h"
#include "winsock_resources.h"

namespace maillib {

// The TCP addresses of host:port. A numeric address is taken at once; a name is resolved on a thread
// of its own, waited for at most `timeoutMs` and never past `deadline` (kTimedOut). kUnreachable when
// the name does not resolve.
pop3::Failure ResolveHost(const std::string& host, int port, DWORD timeoutMs, const pop3::Deadline& deadline,
                          win::UniqueAddressInfo& addresses);

}  // namespace maillib
