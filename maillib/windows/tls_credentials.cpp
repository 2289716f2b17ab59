#include "tls_credentials.h"

namespace maillib {

std::shared_ptr<TlsCredentials> TlsCredentials::Acquire(SecurityCalls& calls) {
  std::shared_ptr<TlsCredentials> credentials(new TlsCredentials(calls));
  credentials->acquired_ = AcquireTlsCredentials(calls, credentials->handle_, credentials->modern_) == SEC_E_OK;
  return credentials->acquired_ ? credentials : nullptr;
}

std::shared_ptr<TlsCredentials> CredentialsCache::Get() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!held_) held_ = TlsCredentials::Acquire(calls_);
  return held_;
}

CredentialsCache& SystemCredentialsCache() {
  // Never destroyed: the handle lives as long as the process (see the header).
  static CredentialsCache* cache = new CredentialsCache(SystemSecurityCalls());
  return *cache;
}

}  // namespace maillib
