// Lines and multi-line answers however the bytes are cut into reads.
#include <gtest/gtest.h>

#include <chrono>

#include "line_reader.h"
#include "memory_stream.h"
#include "session.h"

namespace {

using maillib_test::MemoryStream;
using pop3::Failure;

// Feeds fixed byte strings through a memory stream into a LineReader and checks the lines, the cut
// flags and the failure that ends the reading. ReadAll drains a stream until ReadLine returns
// something other than kNone, so its callers see lines but not why they ended; the tests about
// failures call ReadLine themselves. An hour's deadline keeps time out of every test but the last.
const pop3::Deadline kNoHurry(std::chrono::hours(1));

std::vector<std::string> ReadAll(MemoryStream& stream, std::size_t keep, std::vector<bool>* cuts = nullptr) {
  pop3::LineReader reader(stream, kNoHurry);
  std::vector<std::string> lines;
  std::string line;
  bool cut = false;
  // The limit of 1 << 20 bytes lies well above the longest line used here, 100000 bytes, so only
  // keep shortens a line.
  while (reader.ReadLine(line, keep, 1 << 20, &cut) == Failure::kNone) {
    lines.push_back(line);
    if (cuts) cuts->push_back(cut);
  }
  return lines;
}

TEST(LineReader, SameLinesForEveryChunkSize) {
  const std::string bytes = "+OK ready\r\nbare LF\n\r\n\nlast\r\n";
  const std::vector<std::string> expected = {"+OK ready", "bare LF", "", "", "last"};
  // Chunk 1 parts every CR from its LF; the last size equals the whole input.
  for (std::size_t chunk = 1; chunk <= bytes.size(); ++chunk) {
    MemoryStream stream(bytes, {chunk});
    EXPECT_EQ(ReadAll(stream, 100), expected) << "chunk " << chunk;
  }
}

TEST(LineReader, LongLinesAreCutButReadToTheirEnd) {
  const std::string longLine(100000, 'x');
  for (std::size_t chunk : {1u, 7u, 16384u, 0u}) {
    MemoryStream stream(longLine + "\r\nnext\r\nabc\r\n", {chunk});
    std::vector<bool> cuts;
    std::vector<std::string> lines = ReadAll(stream, 3, &cuts);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "xxx");
    EXPECT_EQ(lines[1], "nex");
    EXPECT_EQ(lines[2], "abc");
    // A CR just past what is kept is a line end, not dropped text.
    EXPECT_EQ(cuts, (std::vector<bool>{true, true, false})) << "chunk " << chunk;
  }
}

TEST(LineReader, LineWithoutEndIsAProtocolErrorAtTheLimit) {
  MemoryStream stream(std::string(70000, 'a'), {4096});
  pop3::LineReader reader(stream, kNoHurry);
  std::string line;
  // The limit counts bytes read, not bytes kept: 70000 without a line end pass 65536, although
  // only 100 would be stored.
  EXPECT_EQ(reader.ReadLine(line, 100, 65536), Failure::kProtocolError);
}

TEST(LineReader, EndOfStreamInsideALineIsALostConnection) {
  MemoryStream stream("+OK partial");
  pop3::LineReader reader(stream, kNoHurry);
  std::string line;
  EXPECT_EQ(reader.ReadLine(line, 100, 1000), Failure::kConnectionLost);
}

TEST(LineReader, PassedDeadlineStopsReading) {
  MemoryStream stream("+OK\r\n");
  pop3::Deadline passed(std::chrono::seconds(0));
  pop3::LineReader reader(stream, passed);
  std::string line;
  EXPECT_EQ(reader.ReadLine(line, 100, 1000), Failure::kTimedOut);
}

}  // namespace
