// The byte stream the protocol engine talks through, and the factory that opens one. The Windows build
// provides Winsock and Schannel behind these; tests and the fuzz target provide their own.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "deadline.h"
#include "failure.h"

namespace pop3 {

class Stream {
 public:
  virtual ~Stream() = default;
  // Waits for at least one byte and stores up to `capacity` bytes; `received` is then > 0. Every wait
  // of Read, Write and StartTls ends at the deadline the stream was opened with (kTimedOut) or at the
  // stream's own per-operation timeout, whichever is first. Any failure leaves the stream unusable.
  virtual Failure Read(char* data, std::size_t capacity, std::size_t& received) = 0;
  // Sends all of `data` or fails.
  virtual Failure Write(std::string_view data) = 0;
  // Turns the connection into a TLS connection to the host it was opened for (after STLS) and
  // validates the server's certificate. `question` (may be empty) goes through the channel as soon as
  // it is up, while the certificate is still being judged, so that its round trip overlaps the
  // judging: only a request that tells the server nothing (a capability question), never a
  // credential. Nothing is read before the certificate passed.
  virtual Failure StartTls(std::string_view question) = 0;

  // For a stream that outlives the call that opened it (a watched connection, waited on with many
  // others at once). The socket to wait on for reading; kNoSocket when there is none.
  static constexpr std::intptr_t kNoSocket = -1;
  virtual std::intptr_t Socket() const { return kNoSocket; }
  // True when a Read would return bytes without the socket becoming readable (TLS holds some).
  virtual bool HasBufferedInput() const { return false; }
  // From now on no call's deadline ends the waits, only `ioTimeout` each; and the system probes the
  // connection while it is silent (TCP keepalive), so a peer that vanished shows as a failed read.
  virtual void OutliveCall(std::chrono::milliseconds ioTimeout) { (void)ioTimeout; }
};

class Connector {
 public:
  virtual ~Connector() = default;
  // Opens a connection to host:port; with `implicitTls` the TLS handshake and the certificate check
  // happen before this returns. The connect (every address tried) and every later wait on the stream
  // end at `deadline`, the one deadline of the whole call; the stream keeps a copy of it.
  virtual Failure Connect(const std::string& host, int port, bool implicitTls, const Deadline& deadline,
                          std::unique_ptr<Stream>& stream) = 0;
};

}  // namespace pop3
