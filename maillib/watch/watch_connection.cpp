#include "watch_connection.h"

namespace watch {
namespace {
// A server that keeps TLS full of data gets its turn cut after this many reads, so the other watches
// get theirs.
constexpr int kMostReadsPerTurn = 64;
}  // namespace

WatchConnection::WatchConnection(std::shared_ptr<pop3::ConnectionAbort> abort, std::shared_ptr<HeldConnection> held)
    : abort_(std::move(abort)), held_(std::move(held)) {
  framer_.Append(held_->held);
  held_->held.clear();
}

pop3::Failure WatchConnection::ReadAvailable() {
  char chunk[16 * 1024];
  for (int reads = 0; reads < kMostReadsPerTurn; ++reads) {
    std::size_t received = 0;
    if (pop3::Failure failure = held_->stream->Read(chunk, sizeof chunk, received); failure != pop3::Failure::kNone) {
      return failure;
    }
    framer_.Append(std::string_view(chunk, received));
    if (!held_->stream->HasBufferedInput()) break;
  }
  return pop3::Failure::kNone;
}

}  // namespace watch
