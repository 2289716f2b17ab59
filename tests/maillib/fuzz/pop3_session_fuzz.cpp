// Feeds arbitrary server answers to the whole engine: a check, a fetch and a delete (and, when the
// connections last, a fetch and a delete by the identity the check gave the first line), each over
// connections that play back parts of the input in odd-sized reads. Whatever the server says, the
// engine must not crash, leak, hang or read out of bounds, and never delete without a check.
//
// Input: byte 0 picks the read sizes, byte 1 the line budget; the rest is the server's side of up to
// six connections, separated by "\n~~\n".
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "caller_buffers.h"
#include "fuzz_connections.h"
#include "mail_client.h"
#include "memory_stream.h"
#include "reply_parsing.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const std::vector<std::size_t> chunkPatterns[] = {{}, {1}, {3, 1, 7}, {64}, {4096, 2}, {5, 11, 1, 13}};
  const std::vector<std::size_t>& chunks = chunkPatterns[data[0] % 6];
  const std::size_t budget = static_cast<std::size_t>(data[1]) * 64;
  std::string_view rest(reinterpret_cast<const char*>(data) + 2, size - 2);
  std::vector<std::string> scripts = maillib_test::SplitConnections(rest);

  // One connection per script, in order, shared by the three calls.
  maillib_test::MemoryConnector connector(scripts, chunks);
  pop3::AccountMemory memory;
  pop3::MailClient client(connector, memory, std::chrono::seconds(30));
  const pop3::Account account{"fuzz.example", "user", "secret", data[0] & 1 ? 995 : 110};

  pop3::CheckResult checked;
  if (client.Check(account, budget, checked) == pop3::Failure::kNone) {
    std::vector<char> lines(budget + 1);
    pop3::WriteLines(checked.lines, lines.data(), static_cast<int>(budget));
  }
  pop3::FetchResult fetched;
  if (client.Fetch(account, 1 + data[1] % 3, fetched) == pop3::Failure::kNone) {
    std::vector<char> text(2000);
    pop3::WriteText(fetched.text, text.data(), static_cast<int>(text.size()), (data[1] & 4) ? 932 : 65001);
  }
  client.Delete(account, 1 + data[1] % 2);
  if (!checked.ids.empty()) {
    pop3::FetchResult byId;
    client.FetchById(account, checked.ids[0], byId);
    client.DeleteById(account, checked.ids[0]);
  }

  // The pure parsers see the raw lines too.
  pop3::StatusLine status;
  pop3::Capabilities capabilities;
  std::uint32_t number = 0;
  std::string uid;
  pop3::ParseStatusLine(rest, status);
  pop3::AddCapabilityLine(rest, capabilities);
  pop3::ParseStatCount(rest, number);
  pop3::ParseUidlLine(rest, number, uid);
  pop3::ApopTimestamp(rest);
  return 0;
}
