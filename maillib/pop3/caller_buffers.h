// Writing results into the fixed buffers the docklet passes in.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace pop3 {

// The last line of a text that did not fit the caller's buffer.
constexpr std::string_view kTextCutNote = "[The rest of this message does not fit here.]";

// Lines back to back, each NUL-terminated, as many whole lines as fit; the rest of the buffer is
// zeroed, so a reader that expects more lines finds empty ones rather than old bytes.
void WriteLines(const std::vector<std::string>& lines, char* buffer, int size);
// One NUL-terminated line (cut if need be), the rest zeroed.
void WriteLine(std::string_view line, char* buffer, int size);
// The text NUL-terminated; a text that does not fit is cut at a line end and ends with kTextCutNote.
// Any cut falls between two characters of `codePage`, the code page the text is in.
void WriteText(std::string_view text, char* buffer, int size, unsigned codePage);

}  // namespace pop3
