#include "revocation_lookup.h"

#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "revocation_servers.h"
#include "revoked_certificates.h"
#include "server_auth_chain.h"
#include "win_security_resources.h"

namespace certificates {
namespace {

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

// What a lookup's thread keeps: its own reference to the certificate, and to the module its code is
// in, which it releases as it leaves (FreeLibraryAndExitThread), so that a module unloaded meanwhile
// (the docklet's) stays mapped until the thread is done.
struct LookupThread {
  std::shared_ptr<Lookup> lookup;
  std::shared_ptr<const CERT_CONTEXT> certificate;
  DWORD retrievalMs = 0;
  HMODULE module = nullptr;
};

void FinishLookup(const LookupThread& work) {
  const DWORD trust = ChainTrustWithRevocation(work.certificate.get(), work.retrievalMs);
  // Also when no check waits any longer: the next one finds the certificate refused.
  if (trust & CERT_TRUST_IS_REVOKED) RememberRevoked(work.lookup->thumbprint);
  {
    std::lock_guard<std::mutex> lock(work.lookup->mutex);
    work.lookup->trust = trust;
    work.lookup->finished = true;
  }
  work.lookup->done.notify_all();
  Running().Finished(work.lookup);
}

DWORD WINAPI RunLookup(void* parameter) {
  auto* work = static_cast<LookupThread*>(parameter);
  const HMODULE module = work->module;
  try {
    FinishLookup(*work);
  } catch (...) {
    // Nothing may end the process from here; the waiting check then counts the status as unknown.
  }
  delete work;
  if (module) FreeLibraryAndExitThread(module, 0);
  return 0;
}

bool StartLookup(const std::shared_ptr<Lookup>& lookup, PCCERT_CONTEXT server, DWORD retrievalMs) {
  auto* work = new LookupThread{
      lookup, std::shared_ptr<const CERT_CONTEXT>(CertDuplicateCertificateContext(server), CertFreeCertificateContext),
      retrievalMs, nullptr};
  GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS, reinterpret_cast<LPCWSTR>(&RunLookup), &work->module);
  const HANDLE thread = CreateThread(nullptr, 0, &RunLookup, work, 0, nullptr);
  if (!thread) {
    if (work->module) FreeLibrary(work->module);
    delete work;
    return false;
  }
  CloseHandle(thread);
  return true;
}

}  // namespace

CertificateVerdict CheckRevocation(PCCERT_CONTEXT server, PCCERT_CHAIN_CONTEXT chain, const std::string& thumbprint,
                                   const timing::Deadline& deadline) {
  const std::vector<std::string> servers = RevocationServers(chain);
  if (servers.empty()) return CertificateVerdict::kTrusted;  // nothing to ask: unknown
  const std::chrono::milliseconds wait = deadline.WaitLimit(kMostRevocationWait);
  if (wait.count() == 0) return CertificateVerdict::kTimedOut;
  bool start = false;
  std::shared_ptr<Lookup> lookup = Running().Join(thumbprint, servers, start);
  if (!lookup) return CertificateVerdict::kTrusted;  // a thread still waits on that server: unknown
  if (start && !StartLookup(lookup, server, static_cast<DWORD>(wait.count()))) {
    Running().Finished(lookup);
    return deadline.Passed() ? CertificateVerdict::kTimedOut : CertificateVerdict::kTrusted;
  }
  std::unique_lock<std::mutex> lock(lookup->mutex);
  const bool finished = lookup->done.wait_for(lock, wait, [&] { return lookup->finished; });
  --lookup->waiters;
  if (!finished) return deadline.Passed() ? CertificateVerdict::kTimedOut : CertificateVerdict::kTrusted;
  return (lookup->trust & CERT_TRUST_IS_REVOKED) ? CertificateVerdict::kRevoked : CertificateVerdict::kTrusted;
}

}  // namespace certificates
