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

}  // namespace pop3
