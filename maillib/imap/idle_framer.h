// Cuts what a watched connection receives into whole IMAP responses, however the bytes arrived: the
// hub reads whatever a socket has and must never wait for the rest of a response.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace imap {

// Responses during IDLE are a line each; a literal in one is odd but allowed. More than this held at
// once is a server filling our memory.
constexpr std::size_t kMostIdleResponse = 1024 * 1024;

class IdleFramer {
 public:
  void Append(std::string_view bytes) { pending_.append(bytes.data(), bytes.size()); }
  // The next whole response (literals and the CRLF before each kept, the final line end dropped, as
  // ResponseReader gives them). False when none is complete yet, or with `broken` set when what is
  // held can never become a response within the limit.
  bool Next(std::string& response, bool& broken);

 private:
  std::string pending_;    // received, not yet part of a response
  std::string assembled_;  // the lines and literals of the response so far
};

}  // namespace imap
