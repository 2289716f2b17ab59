// A stream that plays back fixed server bytes in chosen chunk sizes and keeps what the client wrote:
// for the line reader's tests and the fuzz target, where the bytes matter and the network does not.
// The marker kTlsStart in the server bytes stands for the TLS handshake: no read crosses it before
// StartTls, as no server sends TLS-protected answers before the handshake.
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "stream.h"

namespace maillib_test {

constexpr std::string_view kTlsStart = "<TLS>";

class MemoryStream : public pop3::Stream {
 public:
  // `chunks` gives the sizes of successive reads (cycled); empty means everything at once.
  explicit MemoryStream(std::string serverBytes, std::vector<std::size_t> chunks = {})
      : bytes_(std::move(serverBytes)), chunks_(std::move(chunks)) {}

  pop3::Failure Read(char* data, std::size_t capacity, std::size_t& received) override {
    std::size_t end = bytes_.size();
    if (!secured_) {
      std::size_t marker = bytes_.find(kTlsStart, position_);
      if (marker != std::string::npos) end = marker;
    }
    if (position_ >= end) return pop3::Failure::kConnectionLost;
    std::size_t take = end - position_;
    if (!chunks_.empty()) {
      std::size_t chunk = chunks_[reads_++ % chunks_.size()];
      if (chunk > 0 && chunk < take) take = chunk;
    }
    if (take > capacity) take = capacity;
    std::memcpy(data, bytes_.data() + position_, take);
    position_ += take;
    received = take;
    return pop3::Failure::kNone;
  }
  pop3::Failure Write(std::string_view data) override {
    written_.append(data.data(), data.size());
    if (writtenCopy_) writtenCopy_->append(data.data(), data.size());
    return pop3::Failure::kNone;
  }
  pop3::Failure StartTls(std::string_view question) override {
    if (tlsResult_ != pop3::Failure::kNone || secured_)
      return tlsResult_ == pop3::Failure::kNone ? pop3::Failure::kTlsFailed : tlsResult_;
    std::size_t marker = bytes_.find(kTlsStart, position_);
    if (marker != position_) return pop3::Failure::kTlsFailed;  // no handshake where the client expects one
    position_ += kTlsStart.size();
    secured_ = true;
    return Write(question);
  }

  void SetTlsResult(pop3::Failure failure) { tlsResult_ = failure; }
  // Also appends what the client writes to `copy`, which may outlive the stream.
  void CopyWritesTo(std::string* copy) { writtenCopy_ = copy; }
  const std::string& Written() const { return written_; }

 private:
  std::string bytes_;
  std::vector<std::size_t> chunks_;
  std::size_t position_ = 0;
  std::size_t reads_ = 0;
  std::string written_;
  std::string* writtenCopy_ = nullptr;
  bool secured_ = false;
  pop3::Failure tlsResult_ = pop3::Failure::kTlsUnavailable;
};

// Hands out one MemoryStream per connection, each with the next script.
class MemoryConnector : public pop3::Connector {
 public:
  explicit MemoryConnector(std::vector<std::string> scripts, std::vector<std::size_t> chunks = {})
      : scripts_(std::move(scripts)), chunks_(std::move(chunks)) {}
  pop3::Failure Connect(const std::string&, int, bool, const pop3::Deadline&,
                        std::unique_ptr<pop3::Stream>& stream) override {
    if (next_ >= scripts_.size()) return pop3::Failure::kUnreachable;
    stream.reset(new MemoryStream(scripts_[next_++], chunks_));
    return pop3::Failure::kNone;
  }

 private:
  std::vector<std::string> scripts_;
  std::vector<std::size_t> chunks_;
  std::size_t next_ = 0;
};

}  // namespace maillib_test
