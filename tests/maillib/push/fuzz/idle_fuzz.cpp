// libFuzzer over what a server may send a watched connection: the bytes are cut into reads, framed
// into responses and fed to the IDLE machine, with the clock moved on between reads. Whatever comes,
// the machine must end cleanly or go on, and never send anything but IDLE and DONE.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "idle_framer.h"
#include "idle_protocol.h"

namespace {

void CheckSent(const std::string& sent) {
  if (sent.empty() || sent == "DONE\r\n") return;
  if (sent.size() < 8 || sent[0] != 'I' || sent.compare(sent.size() - 7, 7, " IDLE\r\n") != 0) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  // The first byte: how many bytes each read brings (its top bit: the connection logged in with a
  // token); the second: how far the clock moves per read.
  const std::size_t chunk = 1 + data[0] % 64;
  const bool tokenLogin = (data[0] & 0x80) != 0;
  const auto step = std::chrono::milliseconds(50 * (data[1] % 16));
  const std::string_view bytes(reinterpret_cast<const char*>(data + 2), size - 2);
  imap::IdleTiming timing;
  timing.renewal = std::chrono::milliseconds(1000);
  timing.answerDeadline = std::chrono::milliseconds(500);
  imap::IdleProtocol protocol(timing, tokenLogin);
  imap::IdleFramer framer;
  auto now = std::chrono::steady_clock::time_point() + std::chrono::hours(1);
  CheckSent(protocol.Start(now).send);
  for (std::size_t at = 0; at < bytes.size(); at += chunk) {
    framer.Append(bytes.substr(at, chunk));
    std::string response;
    bool broken = false;
    while (framer.Next(response, broken)) {
      imap::Response parsed;
      if (!imap::ParseResponse(response, parsed)) return 0;
      const imap::IdleStep got = protocol.OnResponse(parsed, now);
      CheckSent(got.send);
      // Only a token login is ever refused by what the server says.
      if (got.failure == pop3::Failure::kTokenRefused && !tokenLogin) std::abort();
      if (got.end != imap::IdleStep::End::kNone) return 0;
    }
    if (broken) return 0;
    now += step;
    const imap::IdleStep timed = protocol.OnTime(now);
    CheckSent(timed.send);
    if (timed.end != imap::IdleStep::End::kNone) return 0;
  }
  return 0;
}
