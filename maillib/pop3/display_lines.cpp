#include "display_lines.h"

#include "message_text.h"

namespace pop3 {

std::string DisplayLineFor(std::string_view headerBlock) {
  std::string line = mail_message::Utf8ToAnsi(mail_message::DisplayLine(headerBlock));
  // The cap is in characters before conversion; a multi-byte code page may still need this one.
  if (line.size() > kMaxDisplayLineBytes) line.resize(kMaxDisplayLineBytes);
  // A NUL would end the line early in the caller's list.
  for (char& c : line) {
    if (c == '\0') c = ' ';
  }
  return line;
}

}  // namespace pop3
