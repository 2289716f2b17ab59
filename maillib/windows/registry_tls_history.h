// The servers that secured a session before, kept in the current user's registry so that the memory
// outlives restarts of the dock: one value per server and user under kTlsHistoryKey.
#pragma once

#include "tls_history.h"

namespace maillib {

constexpr char kTlsHistoryKey[] = "Software\\Postwren Docklet\\Servers secured with TLS";

class RegistryTlsHistory : public pop3::TlsHistory {
 public:
  // False when the registry cannot be read: then nothing is known, as on a first run.
  bool SecuredBefore(const std::string& key) override;
  // Best effort: a registry that cannot be written leaves the server unknown.
  void RememberSecured(const std::string& key) override;
};

}  // namespace maillib
