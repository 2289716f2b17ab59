// Makes decoded text safe and tidy to show: no control characters, no invisible formatting marks.
#pragma once

#include <string>
#include <string_view>

namespace mail_message {

// One line of well-formed UTF-8: control characters and invisible formatting marks removed, every
// run of whitespace (tabs and line breaks included) made one space, no blanks at either end.
std::string SingleLine(std::string_view utf8);

// Multi-line text as well-formed UTF-8 with CRLF line ends (CRLF, LF and lone CR all count as one),
// control characters except tab removed, blanks at line ends dropped, no blank lines at the start or
// the end, and runs of more than one blank line made one. Ends with CRLF unless empty.
std::string TidyLines(std::string_view utf8);

}  // namespace mail_message
