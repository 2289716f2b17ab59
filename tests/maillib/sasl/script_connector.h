// A connector whose one connection plays fixed server bytes (memory_stream.h, "<TLS>" marks the
// handshake) and keeps what the client wrote: for the login dialogues of token accounts.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "memory_stream.h"
#include "stream.h"

namespace maillib_test {

class ScriptConnector : public pop3::Connector {
 public:
  explicit ScriptConnector(std::string server) : server_(std::move(server)) {}
  pop3::Failure Connect(const std::string&, int, bool implicitTls, const pop3::Deadline&,
                        std::unique_ptr<pop3::Stream>& stream) override {
    implicitTls_ = implicitTls;
    auto memory = std::make_unique<MemoryStream>(server_, std::vector<std::size_t>{7});
    memory->SetTlsResult(pop3::Failure::kNone);
    memory->CopyWritesTo(&written_);
    stream = std::move(memory);
    return pop3::Failure::kNone;
  }
  const std::string& Written() const { return written_; }
  bool ImplicitTls() const { return implicitTls_; }

 private:
  std::string server_;
  std::string written_;
  bool implicitTls_ = false;
};

}  // namespace maillib_test
