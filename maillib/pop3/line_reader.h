// Splits what the server sends into lines, however the bytes were cut into reads.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "deadline.h"
#include "failure.h"
#include "stream.h"

namespace pop3 {

class LineReader {
 public:
  LineReader(Stream& stream, const Deadline& deadline);

  // Reads the next line without its line end (CRLF, or a bare LF). Keeps at most `keep` bytes of it
  // and sets `*cut` when more was dropped; a line longer than `limit` is a protocol error, so a
  // line without end can neither hang the caller (timeouts) nor fill the memory.
  Failure ReadLine(std::string& line, std::size_t keep, std::size_t limit, bool* cut = nullptr);

  // Appends exactly `count` bytes to `data` (an IMAP literal), however they were cut into reads.
  Failure ReadBytes(std::string& data, std::size_t count);

  // Bytes taken from the stream so far (line ends included).
  std::size_t Consumed() const { return consumed_; }
  // True when the server has sent more than the lines read so far (after STLS that means someone
  // injected plain text that must not be read as if it came through TLS).
  bool HasBufferedBytes() const { return begin_ != end_; }

 private:
  Failure Fill();

  Stream& stream_;
  const Deadline& deadline_;
  std::vector<char> buffer_;
  std::size_t begin_ = 0;
  std::size_t end_ = 0;
  std::size_t consumed_ = 0;
};

}  // namespace pop3
