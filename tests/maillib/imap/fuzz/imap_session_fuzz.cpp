// Feeds arbitrary server answers to the whole IMAP engine: a check, a fetch and a delete (by number
// and by identity), each over connections that play back parts of the input in odd-sized reads.
// Whatever the server says, the engine must not crash, leak, hang or read out of bounds.
//
// Input: byte 0 picks the read sizes and the TLS start, byte 1 the line budget; the rest is the
// server's side of up to six connections, separated by "\n~~\n".
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "caller_buffers.h"
#include "fuzz_connections.h"
#include "fetch_data.h"
#include "imap_client.h"
#include "memory_stream.h"
#include "response.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const std::vector<std::size_t> chunkPatterns[] = {{}, {1}, {3, 1, 7}, {64}, {4096, 2}, {5, 11, 1, 13}};
  const std::vector<std::size_t>& chunks = chunkPatterns[data[0] % 6];
  const bool implicitTls = (data[0] & 0x80) != 0;
  const std::size_t budget = static_cast<std::size_t>(data[1]) * 64;
  std::string_view rest(reinterpret_cast<const char*>(data) + 2, size - 2);

  maillib_test::MemoryConnector connector(maillib_test::SplitConnections(rest), chunks);
  pop3::AccountMemory memory;
  imap::ImapClient client(connector, memory, std::chrono::seconds(30));
  pop3::Account account{"fuzz.example", "user \"x\"", "s\xE9\x63ret", 143};
  account.implicitTls = implicitTls;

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
  client.DeleteById(account, checked.ids.empty() ? "1.1" : checked.ids.back());

  // The pure parsers see the raw bytes too.
  imap::Response response;
  if (imap::ParseResponse(rest, response)) {
    imap::FetchData fetch;
    imap::ListedMailbox mailbox;
    imap::ParseFetch(response, fetch);
    imap::ParseList(response, mailbox);
  }
  std::vector<imap::Value> values;
  imap::ParseValues(rest, values);
  return 0;
}
