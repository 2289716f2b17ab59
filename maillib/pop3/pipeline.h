// Runs a series of commands whose answers are read in order: with PIPELINING a window of commands is
// kept on its way while answers are read, without it one command per round trip.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

#include "failure.h"
#include "session.h"

namespace pop3 {

// The most command bytes on their way at once. Well below any socket buffer, so a write never
// waits for the server to read while the server waits for us to read its answers.
constexpr std::size_t kPipelineWindowBytes = 12 * 1024;

// Sends command(i) (one line, no CRLF) for i in [0, count) and reads answer i with readAnswer(i, stop).
// readAnswer may set `stop`: no further command is sent, answers already asked for are still read.
// A failure from readAnswer ends the run with that failure.
Failure RunCommands(Session& session, std::size_t count, const std::function<std::string(std::size_t)>& command,
                    const std::function<Failure(std::size_t, bool& stop)>& readAnswer);

}  // namespace pop3
