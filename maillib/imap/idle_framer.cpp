/*
 * Builds whole responses from buffered bytes: each pass takes one line, and a line announcing a
 * literal moves with it to the assembled part, until a line without one completes the response.
 */
#include "idle_framer.h"

#include <cstdint>

#include "response.h"

namespace imap {

bool IdleFramer::Next(std::string& response, bool& broken) {
  broken = false;
  for (;;) {
    const std::size_t newline = pending_.find('\n');
    if (newline == std::string::npos) {
      broken = assembled_.size() + pending_.size() > kMostIdleResponse;
      return false;
    }
    const std::size_t lineEnd = newline > 0 && pending_[newline - 1] == '\r' ? newline - 1 : newline;
    const std::string_view line(pending_.data(), lineEnd);
    std::uint64_t length = 0;
    if (!AnnouncedLiteral(line, length)) {
      response = assembled_;
      response.append(line);
      assembled_.clear();
      pending_.erase(0, newline + 1);
      return true;
    }
    // The length is tested alone first, since a huge one could wrap the sum to below the limit.
    if (length > kMostIdleResponse || assembled_.size() + lineEnd + 2 + length > kMostIdleResponse) {
      broken = true;
      return false;
    }
    const std::size_t literalEnd = newline + 1 + static_cast<std::size_t>(length);
    // Nothing of this line is consumed yet, so a later call, after more bytes were appended, finds
    // the same announcement again.
    if (pending_.size() < literalEnd) return false;
    // The literal is part of the response, which goes on after it.
    assembled_.append(line);
    assembled_ += "\r\n";
    assembled_.append(pending_, newline + 1, static_cast<std::size_t>(length));
    pending_.erase(0, literalEnd);
  }
}

}  // namespace imap
