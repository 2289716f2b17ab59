// Outbound TLS credentials, and the ones the connections of a process share: Schannel keeps its
// cache of sessions per credentials handle, so a later connection that names the same server (the
// same target name) with the same handle can resume the session and save a round trip of the
// handshake. Shared credentials are released when the last connection using them has let go of them
// and the cache holds them no longer; the process-wide cache holds them until the process ends (no
// release from DllMain, where Schannel may already be gone).
#pragma once

#include <memory>
#include <mutex>

#include "security_calls.h"

namespace maillib {

class TlsCredentials {
 public:
  // Null when the system takes neither credential structure.
  static std::shared_ptr<TlsCredentials> Acquire(SecurityCalls& calls);
  ~TlsCredentials() {
    if (acquired_) calls_.FreeCredentials(handle_);
  }
  TlsCredentials(const TlsCredentials&) = delete;
  TlsCredentials& operator=(const TlsCredentials&) = delete;

  CredHandle& Handle() { return handle_; }
  // SCH_CREDENTIALS (the system chooses TLS 1.2 or 1.3), not SCHANNEL_CRED.
  bool Modern() const { return modern_; }

 private:
  explicit TlsCredentials(SecurityCalls& calls) : calls_(calls) {}
  SecurityCalls& calls_;
  CredHandle handle_{};
  bool acquired_ = false;
  bool modern_ = false;
};

class CredentialsCache {
 public:
  explicit CredentialsCache(SecurityCalls& calls) : calls_(calls) {}
  SecurityCalls& Calls() { return calls_; }
  // The shared credentials, acquired by the first call that needs them (again after a refusal);
  // null when the system refuses them.
  std::shared_ptr<TlsCredentials> Get();

 private:
  SecurityCalls& calls_;
  std::mutex mutex_;
  std::shared_ptr<TlsCredentials> held_;
};

// The process's cache over the system's Schannel.
CredentialsCache& SystemCredentialsCache();

}  // namespace maillib
