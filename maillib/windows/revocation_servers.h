// Which servers a certificate's revocation status is asked of: the places its CRL distribution
// points and its OCSP responders name, each as "scheme://host:port" in lower case.
#pragma once

#define SECURITY_WIN32
#include <winsock2.h>
#include <windows.h>
#include <wincrypt.h>

#include <string>
#include <string_view>
#include <vector>

namespace maillib {

// "scheme://host[:port]" of a URL in lower case (user information dropped); "" when it names none.
std::string UrlAuthority(std::string_view url);

// The authorities of the certificate's revocation URLs, each once. When it names none, one stand-in
// for its issuer's server ("issuer " and the issuer's encoded name): a revocation status may still be
// asked for above it in the chain.
std::vector<std::string> RevocationServers(PCCERT_CONTEXT certificate);

}  // namespace maillib
