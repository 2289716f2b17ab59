// How a watch takes its logged-in connection out of the session that opened it: the session talks
// through a LineBoundedStream, which hands out at most one line per read, so the session's reader
// never holds bytes past the last response it read. What the server sent beyond that stays here,
// with the stream, for the hub to read first.
#pragma once

#include <memory>
#include <string>

#include "connection_abort.h"
#include "stream.h"

namespace watch {

struct HeldConnection {
  std::unique_ptr<pop3::Stream> stream;
  std::string held;  // received, not yet handed out
};

class LineBoundedStream : public pop3::Stream {
 public:
  explicit LineBoundedStream(std::shared_ptr<HeldConnection> connection) : connection_(std::move(connection)) {}
  pop3::Failure Read(char* data, std::size_t capacity, std::size_t& received) override;
  pop3::Failure Write(std::string_view data) override { return connection_->stream->Write(data); }
  pop3::Failure StartTls(std::string_view question) override;

 private:
  std::shared_ptr<HeldConnection> connection_;
};

// Opens streams through `inner` as LineBoundedStreams; Take gives the last one's connection.
class HoldingConnector : public pop3::Connector {
 public:
  explicit HoldingConnector(pop3::Connector& inner) : inner_(inner) {}
  pop3::Failure Connect(const std::string& host, int port, bool implicitTls, const pop3::Deadline& deadline,
                        std::unique_ptr<pop3::Stream>& stream) override;
  // Only once the session that used the stream is gone.
  std::shared_ptr<HeldConnection> Take() { return std::move(connection_); }

 private:
  pop3::Connector& inner_;
  std::shared_ptr<HeldConnection> connection_;
};

}  // namespace watch
