// The loopback end of the redirect (RFC 8252 section 7.3): a listener on 127.0.0.1 only, on a port the
// system picks, that waits for the one request carrying the state of this sign-in, answers it with a
// page saying the window can be closed, and closes. Any other request gets 400 or 404 and the wait
// goes on. Several connections are served at once (browsers open spare ones that send nothing), each
// for at most kConnectionMilliseconds.
#pragma once
#include <winsock2.h>

#include <string>

#include "authorization_request.h"
#include "deadline.h"
#include "winsock_resources.h"

namespace signin {

class RedirectListener {
 public:
  static constexpr DWORD kConnectionMilliseconds = 10000;
  static constexpr std::size_t kMaxConnections = 16;
  static constexpr std::size_t kMaxRequestHeadBytes = 16384;

  RedirectListener();
  ~RedirectListener();
  RedirectListener(const RedirectListener&) = delete;
  RedirectListener& operator=(const RedirectListener&) = delete;

  // Binds and listens; false when Winsock or the socket refuses.
  bool Open();
  unsigned Port() const { return port_; }

  enum class Ending { kAnswered, kCancelled, kTimedOut, kFailed };
  // Waits until the redirect of this sign-in came (`verdict` then says whether it holds a code), the
  // `cancel` event is set, or `deadline` passes. The listener is closed when this returns.
  Ending Wait(const std::string& state, const ProviderEndpoints& provider, HANDLE cancel, const Deadline& deadline,
              RedirectVerdict& verdict);

 private:
  void Close();

  bool winsockStarted_ = false;
  win::UniqueSocket socket_;
  unsigned port_ = 0;
};

}  // namespace signin
