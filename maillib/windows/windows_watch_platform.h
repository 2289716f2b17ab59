// The watch hub's platform in the library: select, Winsock and Schannel connections with the same
// TLS, certificate and login rules as a check, the TLS memory in the registry, PostMessage.
#pragma once

#include "registry_tls_history.h"
#include "watch_platform.h"

namespace maillib {

class WindowsWatchPlatform : public watch::WatchPlatform {
 public:
  std::unique_ptr<watch::Poller> MakePoller() override;
  std::unique_ptr<pop3::Connector> MakeConnector(pop3::ConnectionAbort& abort) override;
  pop3::TlsHistory* History() override { return &history_; }
  void Post(void* target, unsigned message, int watch, long what) override;
  bool StartThread(std::function<void()> body) override;

 private:
  RegistryTlsHistory history_;
};

}  // namespace maillib
