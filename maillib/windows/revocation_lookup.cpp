#include "revocation_lookup.h"

#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "revocation_servers.h"
#include "revoked_certificates.h"
#include "server_auth_chain.h"
#include "win_security_resources.h"

namespace maillib {
namespace {

using pop3::Failure;

// Revocation servers get at most this long, less when the call has less left.
constexpr std::chrono::milliseconds kMostRevocationWait{15000};

// One chain build with revocation, and who waits for it.
struct Lookup {
  std::string thumbprint;
  std::vector<std::string> servers;
  std::mutex mutex;
  std::condition_variable done;
  bool finished = false;
  DWORD trust = 0;
  int waiters = 0;  // checks waiting for the answer now
};

// The lookups running in this process, by each revocation server they ask.
class RunningLookups {
 public:
  // The lookup a check for `thumbprint` should wait for, as a waiter: a new one when none runs for
  // these servers (`start` is then set), the running one when it asks about the same certificate and
  // someone waits for it or it has finished; null otherwise.
  std::shared_ptr<Lookup> Join(const std::string& thumbprint, const std::vector<std::string>& servers, bool& start) {
    start = false;
    std::lock_guard<std::mutex> lock(mutex_);
    for (const std::string& server : servers) {
      auto found = byServer_.find(server);
      if (found == byServer_.end()) continue;
      const std::shared_ptr<Lookup>& running = found->second;
      std::lock_guard<std::mutex> lookupLock(running->mutex);
      if (running->thumbprint != thumbprint || (running->waiters == 0 && !running->finished)) return nullptr;
      ++running->waiters;
      return running;
    }
    auto lookup = std::make_shared<Lookup>();
    lookup->thumbprint = thumbprint;
    lookup->servers = servers;
    lookup->waiters = 1;
    for (const std::string& server : servers) byServer_[server] = lookup;
    start = true;
    return lookup;
  }
  void Finished(const std::shared_ptr<Lookup>& lookup) {
    std::lock_guard<std::mutex> lock(mutex_);
    for (const std::string& server : lookup->servers) {
      auto found = byServer_.find(server);
      if (found != byServer_.end() && found->second == lookup) byServer_.erase(found);
    }
  }

 private:
  std::mutex mutex_;
  std::map<std::string, std::shared_ptr<Lookup>> byServer_;
};

RunningLookups& Running() {
  static RunningLookups running;
  return running;
}

// The chain's trust status with revocation checked for all but the root; 0 when no chain was had.
DWORD ChainTrustWithRevocation(PCCERT_CONTEXT certificate, DWORD retrievalMs) {
  char serverAuth[] = szOID_PKIX_KP_SERVER_AUTH;
  LPSTR usages[] = {serverAuth};
  CERT_CHAIN_PARA para = ServerAuthChainPara(usages);
  para.dwUrlRetrievalTimeout = retrievalMs;
  win::UniqueCertificateChain chain;
  if (!CertGetCertificateChain(
          nullptr, certificate, nullptr, certificate->hCertStore, &para,
          CERT_CHAIN_REVOCATION_CHECK_CHAIN_EXCLUDE_ROOT | CERT_CHAIN_REVOCATION_ACCUMULATIVE_TIMEOUT, nullptr,
          chain.put()) ||
      !chain) {
    return 0;
  }
  return chain.get()->TrustStatus.dwErrorStatus;
}

// Starts the lookup's thread, which keeps what it uses: its own reference to the certificate.
bool StartLookup(const std::shared_ptr<Lookup>& lookup, PCCERT_CONTEXT server, DWORD retrievalMs) {
  std::shared_ptr<const CERT_CONTEXT> certificate(CertDuplicateCertificateContext(server), CertFreeCertificateContext);
  try {
    std::thread([lookup, certificate, retrievalMs] {
      const DWORD trust = ChainTrustWithRevocation(certificate.get(), retrievalMs);
      // Also when no check waits any longer: the next one finds the certificate refused.
      if (trust & CERT_TRUST_IS_REVOKED) RememberRevoked(lookup->thumbprint);
      {
        std::lock_guard<std::mutex> lock(lookup->mutex);
        lookup->trust = trust;
        lookup->finished = true;
      }
      lookup->done.notify_all();
      Running().Finished(lookup);
    }).detach();
  } catch (const std::system_error&) {
    return false;
  }
  return true;
}

}  // namespace

Failure CheckRevocation(PCCERT_CONTEXT server, PCCERT_CHAIN_CONTEXT chain, const std::string& thumbprint,
                        const pop3::Deadline& deadline) {
  const std::vector<std::string> servers = RevocationServers(chain);
  if (servers.empty()) return Failure::kNone;  // nothing to ask: unknown
  const std::chrono::milliseconds wait = deadline.WaitLimit(kMostRevocationWait);
  if (wait.count() == 0) return Failure::kTimedOut;
  bool start = false;
  std::shared_ptr<Lookup> lookup = Running().Join(thumbprint, servers, start);
  if (!lookup) return Failure::kNone;  // a thread still waits on that server: unknown
  if (start && !StartLookup(lookup, server, static_cast<DWORD>(wait.count()))) {
    Running().Finished(lookup);
    return deadline.Passed() ? Failure::kTimedOut : Failure::kNone;
  }
  std::unique_lock<std::mutex> lock(lookup->mutex);
  const bool finished = lookup->done.wait_for(lock, wait, [&] { return lookup->finished; });
  --lookup->waiters;
  if (!finished) return deadline.Passed() ? Failure::kTimedOut : Failure::kNone;
  return (lookup->trust & CERT_TRUST_IS_REVOKED) ? Failure::kCertificateRevoked : Failure::kNone;
}

}  // namespace maillib
