/*
 * Buffers stream reads and hands out lines or exact byte counts from the same buffer, so the two
 * kinds of read can be mixed freely. Fill replaces the whole buffer and is called only once
 * everything in it has been taken.
 */
#include "line_reader.h"

#include <cstring>

namespace pop3 {
namespace {
constexpr std::size_t kReadChunk = 16 * 1024;
}

LineReader::LineReader(Stream& stream, const Deadline& deadline)
    : stream_(stream), deadline_(deadline), buffer_(kReadChunk) {}

Failure LineReader::Fill() {
  if (deadline_.Passed()) return Failure::kTimedOut;
  begin_ = end_ = 0;
  std::size_t received = 0;
  Failure failure = stream_.Read(buffer_.data(), buffer_.size(), received);
  if (failure != Failure::kNone) return failure;
  // A successful read of no bytes means the stream has ended.
  if (received == 0 || received > buffer_.size()) return Failure::kConnectionLost;
  end_ = received;
  return Failure::kNone;
}

Failure LineReader::ReadLine(std::string& line, std::size_t keep, std::size_t limit, bool* cut) {
  line.clear();
  if (cut) *cut = false;
  std::size_t length = 0;  // of the whole line so far, kept or not
  bool endsWithCr = false;
  for (;;) {
    if (begin_ == end_) {
      Failure failure = Fill();
      if (failure != Failure::kNone) return failure;
    }
    const char* start = buffer_.data() + begin_;
    std::size_t available = end_ - begin_;
    const char* newline = static_cast<const char*>(std::memchr(start, '\n', available));
    std::size_t take = newline ? static_cast<std::size_t>(newline - start) : available;
    if (take > 0) {
      // Remembered across reads: when a read ends in the CR and the next begins with the LF,
      // `take` is 0 there and this flag still holds the answer.
      endsWithCr = start[take - 1] == '\r';
      // One byte more than asked for is kept so that a CR just past `keep` can be told apart
      // from text that was really dropped.
      if (line.size() <= keep) {
        // With keep 3, "abc" and CRLF stores 4 bytes and is trimmed to "abc" with no cut, whereas
        // "abcd" and LF is trimmed to "abc" and reported as cut.
        std::size_t room = keep + 1 - line.size();
        line.append(start, take < room ? take : room);
      }
    }
    length += take;
    std::size_t used = take + (newline ? 1 : 0);
    begin_ += used;
    consumed_ += used;
    if (newline) {
      std::size_t contentLength = length - (endsWithCr ? 1 : 0);
      if (line.size() > contentLength) line.resize(contentLength);
      if (line.size() > keep) line.resize(keep);
      if (cut) *cut = contentLength > line.size();
      return Failure::kNone;
    }
    // `length` also counts bytes that were not kept, so an endless line is stopped even when
    // `keep` is small.
    if (length > limit) return Failure::kProtocolError;
  }
}

// Bytes are appended as they arrive, so after a failure `data` may hold part of them. A count of 0
// succeeds without reading.
Failure LineReader::ReadBytes(std::string& data, std::size_t count) {
  while (count > 0) {
    if (begin_ == end_) {
      Failure failure = Fill();
      if (failure != Failure::kNone) return failure;
    }
    std::size_t take = end_ - begin_ < count ? end_ - begin_ : count;
    data.append(buffer_.data() + begin_, take);
    begin_ += take;
    consumed_ += take;
    count -= take;
  }
  return Failure::kNone;
}

}  // namespace pop3
