// Which servers a chain's revocation status is asked of: the places the CRL distribution points and
// OCSP responders of its certificates name, each as "scheme://host:port" in lower case.
#pragma once

#define SECURITY_WIN32
#include <winsock2.h>
#include <windows.h>
#include <wincrypt.h>

#include <string>
#include <string_view>
#include <vector>

namespace certificates {

// "scheme://host[:port]" of a URL in lower case (user information dropped); "" when it names none.
std::string UrlAuthority(std::string_view url);

// The authorities of the revocation URLs of every certificate of the chain but its root (which only a
// trust store can withdraw), each once; none when no revocation status can be asked for.
std::vector<std::string> RevocationServers(PCCERT_CHAIN_CONTEXT chain);

}  // namespace certificates
