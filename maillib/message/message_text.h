// Turns mail headers and message sources into text people can read: the one-line summary the docklet
// lists for each message, and the readable text the previewer shows. Plain code, no Windows API except
// inside Utf8ToAnsi. Every function takes any bytes at all and never throws.
#pragma once

#include <string>
#include <string_view>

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

}  // namespace mail_message
