#include "held_connection.h"

#include <cstring>

namespace watch {

using pop3::Failure;

Failure LineBoundedStream::Read(char* data, std::size_t capacity, std::size_t& received) {
  received = 0;
  std::string& held = connection_->held;
  if (held.empty()) {
    char chunk[16 * 1024];
    std::size_t got = 0;
    if (Failure failure = connection_->stream->Read(chunk, sizeof chunk, got); failure != Failure::kNone) {
      return failure;
    }
    held.assign(chunk, got);
  }
  const std::size_t newline = held.find('\n');
  std::size_t take = newline == std::string::npos ? held.size() : newline + 1;
  if (take > capacity) take = capacity;
  std::memcpy(data, held.data(), take);
  held.erase(0, take);
  received = take;
  return Failure::kNone;
}

Failure LineBoundedStream::StartTls(std::string_view question) {
  // Bytes that came in the clear behind the server's go-ahead must never pass as if TLS carried
  // them (the session makes the same check on what its reader holds).
  if (!connection_->held.empty()) return Failure::kProtocolError;
  return connection_->stream->StartTls(question);
}

Failure HoldingConnector::Connect(const std::string& host, int port, bool implicitTls, const pop3::Deadline& deadline,
                                  std::unique_ptr<pop3::Stream>& stream) {
  auto connection = std::make_shared<HeldConnection>();
  if (Failure failure = inner_.Connect(host, port, implicitTls, deadline, connection->stream);
      failure != Failure::kNone) {
    return failure;
  }
  connection_ = connection;
  stream.reset(new LineBoundedStream(std::move(connection)));
  return Failure::kNone;
}

}  // namespace watch
