// Turns mail headers and message sources into text people can read: the one-line summary the docklet
// lists for each message, and the readable text the previewer shows. Plain code, no Windows API except
// inside Utf8ToAnsi. Every function takes any bytes at all and never throws.
#pragma once

#include <string>
#include <string_view>

#include "ansi_text_cut.h"

namespace mail_message {

// The longest display line, in characters (code points), that DisplayLine returns.
constexpr std::size_t kMaxDisplayLineCharacters = 1123;

// A UTF-8 display line from a raw header block (the bytes up to the blank line): the sender's display
// name (or address) and the subject, joined as "Ann Lee - Lunch?". Encoded words are decoded, folded
// headers unfolded, control characters removed, at most kMaxDisplayLineCharacters characters (a
// sender name of more than 256 is cut, so the subject still shows). "(no subject)" stands for a
// missing subject, "(unknown sender)" for a missing sender (no From, nor Sender).
std::string DisplayLine(std::string_view headerBlock);

// A UTF-8 readable text of a whole message source: its From, To, Cc, Date and Subject headers decoded,
// a blank line, then the body as plain text and the names of its attachments, with CRLF line ends.
// messageWasCut says the source is only the start of the message; the text then ends with a line
// saying so.
std::string ReadableText(std::string_view rawMessage, bool messageWasCut);

// Converts UTF-8 to the system ANSI code page; characters it cannot hold become '?'. Outside Windows a
// stand-in converts to Windows-1252 with the same rule, so the conversion is testable everywhere.
std::string Utf8ToAnsi(std::string_view utf8);
// The same for a given code page. 65001 (UTF-8, an ANSI code page Windows 10 and later offer) keeps
// every character. Outside Windows only 1252 and 65001 are known; others keep ASCII and give '?'.
std::string Utf8ToCodePage(std::string_view utf8, unsigned codePage);
// Converts text in the system ANSI code page (what the docklet's settings hold) to UTF-8.
std::string AnsiToUtf8(std::string_view ansi);
// The system ANSI code page (1252 outside Windows), and where text in a code page may be cut: the
// docklet's own rules (common/ansi_text_cut.h).
using ansi_text::AnsiCodePage;
using ansi_text::CharacterBoundaryAtOrBefore;

}  // namespace mail_message
