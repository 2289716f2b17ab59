#include "windows_connector.h"

#include "certificate_check.h"
#include "tcp_socket.h"
#include "tls_channel.h"
#include "tls_warm_up.h"

namespace maillib {
namespace {

using pop3::Failure;

class WindowsStream : public pop3::Stream {
 public:
  WindowsStream(std::string host, const pop3::Deadline& deadline) : host_(std::move(host)), deadline_(deadline) {}

  TcpSocket& Transport() { return socket_; }

  std::intptr_t Socket() const override { return static_cast<std::intptr_t>(socket_.Handle()); }
  // TLS may hold a record beyond what the last Read handed out, with nothing more on the socket.
  bool HasBufferedInput() const override { return tls_ && tls_->HasBufferedInput(); }
  void OutliveCall(std::chrono::milliseconds ioTimeout) override {
    deadline_ = pop3::Deadline::Distant();
    socket_.OutliveCall(static_cast<DWORD>(ioTimeout.count()));
  }

  Failure Read(char* data, std::size_t capacity, std::size_t& received) override {
    return tls_ ? tls_->Read(data, capacity, received) : socket_.Receive(data, capacity, received);
  }
  Failure Write(std::string_view data) override {
    return tls_ ? tls_->Write(data.data(), data.size()) : socket_.SendAll(data);
  }
  Failure StartTls(std::string_view question) override {
    if (tls_) return Failure::kTlsFailed;
    // Shared credentials: a later connection to the same host may resume the session.
    tls_.reset(new TlsChannel(socket_, SystemCredentialsCache()));
    if (Failure failure = tls_->Open(host_); failure != Failure::kNone) return failure;
    // The question tells the server nothing of the user; nothing is read before the verdict below.
    if (!question.empty()) {
      if (Failure failure = tls_->Write(question.data(), question.size()); failure != Failure::kNone) return failure;
    }
    return CheckServerCertificate(tls_->Context(), host_, deadline_);
  }

 private:
  std::string host_;
  pop3::Deadline deadline_;
  TcpSocket socket_;  // outlives tls_, which uses it
  std::unique_ptr<TlsChannel> tls_;
};

}  // namespace

Failure WindowsConnector::Connect(const std::string& host, int port, bool implicitTls, const pop3::Deadline& deadline,
                                  std::unique_ptr<pop3::Stream>& stream) {
  // Any server may offer STLS, so the warm-up starts before it is known.
  StartTlsWarmUp();
  std::unique_ptr<WindowsStream> opened(new WindowsStream(host, deadline));
  if (Failure failure = opened->Transport().Connect(host, port, ioTimeoutMs_, deadline, abort_);
      failure != Failure::kNone) {
    return failure;
  }
  if (implicitTls) {
    if (Failure failure = opened->StartTls({}); failure != Failure::kNone) return failure;
  }
  stream = std::move(opened);
  return Failure::kNone;
}

}  // namespace maillib
