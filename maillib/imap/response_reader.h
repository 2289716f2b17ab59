// Reads whole IMAP responses: a line, and where it announces a literal, the literal's bytes and the
// rest of the response after them, however often that repeats.
#pragma once

#include <cstddef>
#include <string>

#include "failure.h"
#include "line_reader.h"

namespace imap {

// A search of a million messages fits in one line; nothing a server answers us needs more.
constexpr std::size_t kResponseLineLimit = 16 * 1024 * 1024;
// A whole response, literals included: a message is fetched in part (at most 256 KB) and headers
// are few, so only a broken or hostile server gets near this.
constexpr std::size_t kResponseLimit = 64 * 1024 * 1024;

class ResponseReader {
 public:
  explicit ResponseReader(pop3::LineReader& lines) : lines_(lines) {}
  // The bytes of the next response, CRLF before each literal kept, the final line end dropped.
  pop3::Failure Read(std::string& response);

 private:
  pop3::LineReader& lines_;
  std::string line_;
};

}  // namespace imap
