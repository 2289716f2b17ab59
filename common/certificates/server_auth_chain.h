// Chain parameters for a TLS server's certificate, as both chain builds of the check use them.
#pragma once

#define SECURITY_WIN32
#include <winsock2.h>
#include <windows.h>
#include <wincrypt.h>

namespace certificates {

// `usages` holds the server-auth usage and outlives the parameters.
inline CERT_CHAIN_PARA ServerAuthChainPara(LPSTR (&usages)[1]) {
  CERT_CHAIN_PARA para{};
  para.cbSize = sizeof(para);
  para.RequestedUsage.dwType = USAGE_MATCH_TYPE_AND;
  para.RequestedUsage.Usage.cUsageIdentifier = 1;
  para.RequestedUsage.Usage.rgpszUsageIdentifier = usages;
  return para;
}

}  // namespace certificates
