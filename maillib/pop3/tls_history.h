// Which servers have secured a session with TLS before. Such a server is never again sent a password
// or an APOP digest without TLS: someone on the path who strips STLS from the capabilities and the
// timestamp from the greeting would read them otherwise. Kept per server (host and port) and user.
#pragma once

#include <cctype>
#include <string>

namespace pop3 {

class TlsHistory {
 public:
  virtual ~TlsHistory() = default;
  virtual bool SecuredBefore(const std::string& key) = 0;
  virtual void RememberSecured(const std::string& key) = 0;
};

// "host:port user", the host in lower case.
inline std::string TlsHistoryKey(const std::string& host, int port, const std::string& user) {
  std::string key;
  for (char c : host) key += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return key + ":" + std::to_string(port) + " " + user;
}

// Whether the server secured a session of this user before; never without a history.
inline bool SecuredBefore(TlsHistory* history, const std::string& host, int port, const std::string& user) {
  return history && history->SecuredBefore(TlsHistoryKey(host, port, user));
}

// Whether a session, `secured` with TLS or not, may log in: not without TLS to a server that secured
// a session before. A secured session is remembered. Without a history every session may.
inline bool MayLogIn(TlsHistory* history, const std::string& host, int port, const std::string& user, bool secured) {
  if (!history) return true;
  const std::string key = TlsHistoryKey(host, port, user);
  if (secured) {
    history->RememberSecured(key);
    return true;
  }
  return !history->SecuredBefore(key);
}

}  // namespace pop3
