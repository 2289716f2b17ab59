// One HTTPS request over WinHTTP, the system's own client, for the token calls: the proxy the system
// names, TLS 1.2 or later, no redirects followed (a token answer that moves is an error), the whole
// call bounded by one deadline, and an answer body of at most kMaxAnswerBytes.
//
// The server's certificate is checked by WinHTTP's own validation and then by the same check as the
// mail connections' (common/certificates: chain, validity, name, revocation) before the request's body
// is written: codes, verifiers and tokens only ever go to a server that passed both.
#pragma once
#include <string>

#include "deadline.h"

namespace signin {

constexpr std::size_t kMaxAnswerBytes = 256 * 1024;

struct HttpsAnswer {
  bool answered = false;  // false: no HTTP answer (network, TLS, certificate, deadline)
  int status = 0;
  std::string body;
  std::string problem;  // when not answered
  ~HttpsAnswer();
};

// GET `url` (an https URL), or POST `formBody` as application/x-www-form-urlencoded when given.
HttpsAnswer HttpsGet(const std::string& url, const Deadline& deadline);
HttpsAnswer HttpsPostForm(const std::string& url, const std::string& formBody, const Deadline& deadline);

}  // namespace signin
