// libFuzzer target: any bytes as a header block and as a whole message source, cut or not. Besides
// the sanitizers' findings it stops on any broken promise of the interface.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "message_text.h"
#include "utf8.h"

namespace {

// Hands each fuzz input to DisplayLine once and to ReadableText twice, and traps through Require
// when a result breaks a rule, so that libFuzzer records the input as a crash. The checks judge
// only the form of the output, because the right text for random bytes is unknown.
void Require(bool condition) {
  if (!condition) __builtin_trap();
}

std::size_t CodePoints(std::string_view utf8) {
  std::size_t count = 0;
  for (unsigned char c : utf8) count += (c & 0xC0) != 0x80;
  return count;
}

bool HasControlBytes(std::string_view text, bool linesAllowed) {
  // Unsigned, because a negative char from a UTF-8 sequence would pass for a control byte below
  // 0x20.
  for (unsigned char c : text) {
    const bool allowed = linesAllowed && (c == '\r' || c == '\n' || c == '\t');
    if ((c < 0x20 || c == 0x7F) && !allowed) return true;
  }
  return false;
}

bool HasOnlyCrlfLineEnds(std::string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && (i + 1 >= text.size() || text[i + 1] != '\n')) return false;
    if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) return false;
  }
  return true;
}

void CheckDisplayLine(std::string_view input) {
  const std::string line = mail_message::DisplayLine(input);
  Require(mail_message::IsValidUtf8(line));
  Require(CodePoints(line) <= mail_message::kMaxDisplayLineCharacters);
  Require(!HasControlBytes(line, false));
  // Holds for empty input too, since placeholders fill in for a missing sender or subject.
  Require(line.find(" - ") != std::string::npos);
  // The stand-in conversion gives one byte per character.
  Require(mail_message::Utf8ToAnsi(line).size() == CodePoints(line));
}

void CheckReadableText(std::string_view input, bool cut) {
  const std::string text = mail_message::ReadableText(input, cut);
  Require(mail_message::IsValidUtf8(text));
  Require(!HasControlBytes(text, true));
  Require(HasOnlyCrlfLineEnds(text));
  static constexpr std::string_view kPartly = "[This message was only partly downloaded.]\r\n";
  // The size test comes first: a shorter text would make the subtraction wrap around.
  Require(!cut ||
          (text.size() >= kPartly.size() && text.compare(text.size() - kPartly.size(), kPartly.size(), kPartly) == 0));
  const std::string ansi = mail_message::Utf8ToAnsi(text);
  Require(ansi.size() == CodePoints(text));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  CheckDisplayLine(input);
  CheckReadableText(input, false);
  CheckReadableText(input, true);
  return 0;
}
