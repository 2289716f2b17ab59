// Fetches the header blocks of messages: TOP n 0, pipelined when the server allows it, or, on servers
// without TOP, the start of RETR n.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "failure.h"
#include "session.h"

namespace pop3 {

// The header lines of a message, each ending in CRLF, without the blank line after them.
using HeaderBlock = std::string;

constexpr std::size_t kHeaderBlockKeep = 256 * 1024;
constexpr std::size_t kHeaderLineKeep = 64 * 1024;
// A RETR read for its headers: body bytes read and thrown away before the connection is dropped
// instead (when dropping it is allowed).
constexpr std::size_t kRetrDrainLimit = 256 * 1024;

// Called with each block in the order asked for; `complete` is false when the server refused to
// send it. Returns false when no further block is needed.
using HeaderSink = std::function<bool(std::size_t index, const HeaderBlock& block, bool complete)>;

struct HeaderFetchOutcome {
  // The connection was dropped in the middle of a long RETR; blocks after the last one handed to the
  // sink were not fetched and need a new session.
  bool abandoned = false;
};

// With `mayAbandon` a long message body read through RETR ends the session rather than being
// downloaded in full.
Failure FetchHeaders(Session& session, const std::vector<std::uint32_t>& numbers, bool mayAbandon,
                     const HeaderSink& sink, HeaderFetchOutcome& outcome);

}  // namespace pop3
