/*
 * Builds one response by alternating between a text line and the literal bytes that line
 * announces, until a line announces none.
 */
#include "response_reader.h"

#include "response.h"

namespace imap {

pop3::Failure ResponseReader::Read(std::string& response) {
  response.clear();
  for (;;) {
    bool cut = false;
    if (pop3::Failure failure = lines_.ReadLine(line_, kResponseLineLimit, kResponseLineLimit, &cut);
        failure != pop3::Failure::kNone) {
      return failure;
    }
    if (cut || response.size() + line_.size() > kResponseLimit) return pop3::Failure::kProtocolError;
    response += line_;
    std::uint64_t length = 0;
    if (!AnnouncedLiteral(line_, length)) return pop3::Failure::kNone;
    // Subtracting cannot wrap, since the check above kept response.size() within kResponseLimit;
    // adding a huge announced length could.
    if (length > kResponseLimit - response.size()) return pop3::Failure::kProtocolError;
    response += "\r\n";
    if (pop3::Failure failure = lines_.ReadBytes(response, static_cast<std::size_t>(length));
        failure != pop3::Failure::kNone) {
      return failure;
    }
  }
}

}  // namespace imap
