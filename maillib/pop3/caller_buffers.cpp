/*
 * Copies results into fixed buffers owned by the caller. A null buffer or a size of zero or less
 * is left alone; otherwise a NUL always ends up inside the given size. The two line functions also
 * zero the rest of the buffer, while WriteText writes nothing after its terminator.
 */
#include "caller_buffers.h"

#include <cstring>

#include "message_text.h"

namespace pop3 {

void WriteLines(const std::vector<std::string>& lines, char* buffer, int size) {
  if (!buffer || size <= 0) return;
  std::size_t capacity = static_cast<std::size_t>(size);
  std::size_t used = 0;
  for (const std::string& line : lines) {
    // The 1 is the terminator: with size 10, lines of 4 and 3 characters use 5 + 4 = 9 bytes, and
    // a following line of 1 character needs 2 and stops the loop.
    if (used + line.size() + 1 > capacity) break;
    std::memcpy(buffer + used, line.data(), line.size());
    used += line.size();
    buffer[used++] = '\0';
  }
  std::memset(buffer + used, 0, capacity - used);
}

void WriteLine(std::string_view line, char* buffer, int size) {
  if (!buffer || size <= 0) return;
  std::size_t capacity = static_cast<std::size_t>(size);
  std::size_t take = line.size() < capacity ? line.size() : capacity - 1;
  std::memcpy(buffer, line.data(), take);
  std::memset(buffer + take, 0, capacity - take);
}

void WriteText(std::string_view text, char* buffer, int size, unsigned codePage) {
  if (!buffer || size <= 0) return;
  std::size_t capacity = static_cast<std::size_t>(size);
  if (text.size() < capacity) {
    std::memcpy(buffer, text.data(), text.size());
    buffer[text.size()] = '\0';
    return;
  }
  const std::string_view separator = "\r\n";
  std::size_t tail = separator.size() + kTextCutNote.size();
  if (tail + 1 > capacity) {
    // There is no room for the note, so the text is only cut. The boundary is found here because
    // WriteLine cuts by bytes alone.
    WriteLine(text.substr(0, mail_message::CharacterBoundaryAtOrBefore(text, capacity - 1, codePage)), buffer, size);
    return;
  }
  std::size_t keep = capacity - 1 - tail;
  // End at a line end when there is one in the last quarter, so no line is left half shown.
  std::size_t lineEnd = text.rfind(separator, keep >= separator.size() ? keep - separator.size() : 0);
  // With size 148 the tail takes 47 bytes and keep is 100, so a line end at 75 to 98 is accepted;
  // otherwise the cut moves to a character boundary.
  if (lineEnd != std::string_view::npos && lineEnd >= keep - keep / 4 && lineEnd + separator.size() <= keep) {
    keep = lineEnd;
  } else {
    keep = mail_message::CharacterBoundaryAtOrBefore(text, keep, codePage);
  }
  std::memcpy(buffer, text.data(), keep);
  std::memcpy(buffer + keep, separator.data(), separator.size());
  std::memcpy(buffer + keep + separator.size(), kTextCutNote.data(), kTextCutNote.size());
  buffer[keep + tail] = '\0';
}

}  // namespace pop3
