// A watched connection as the hub holds it: the logged-in stream with what the session left unread,
// cut into responses as bytes arrive, and the abort through which StopWatch can shut it down from
// another thread.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "connection_abort.h"
#include "failure.h"
#include "held_connection.h"
#include "idle_framer.h"

namespace watch {

class WatchConnection {
 public:
  WatchConnection(std::shared_ptr<pop3::ConnectionAbort> abort, std::shared_ptr<HeldConnection> held);
  std::intptr_t Socket() const { return held_->stream->Socket(); }
  pop3::Failure Write(std::string_view bytes) { return held_->stream->Write(bytes); }
  // Reads what the socket has, and what TLS holds beyond it; only when the socket is readable, so
  // that the hub waits on nobody.
  pop3::Failure ReadAvailable();
  // The next whole response received; `broken` when what came can't be one.
  bool NextResponse(std::string& response, bool& broken) { return framer_.Next(response, broken); }

 private:
  std::shared_ptr<pop3::ConnectionAbort> abort_;  // outlives the stream, whose socket it may shut down
  std::shared_ptr<HeldConnection> held_;
  imap::IdleFramer framer_;
};

}  // namespace watch
