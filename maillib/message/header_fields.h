// The header block of a message or MIME part: where it ends, and its fields unfolded.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace mail_message {

struct HeaderField {
  std::string name;   // as written, without the colon and surrounding blanks
  std::string value;  // raw bytes, unfolded: line breaks removed, the blanks after them kept
};

struct HeaderAndBody {
  std::string_view header;  // up to and including the line end of the last header line
  std::string_view body;    // after the blank line; empty when there is none
};

// Splits at the first empty line; CRLF and bare LF line ends both count. A line before it that is
// neither a field nor a continuation (nor a leading mbox "From " line) begins the body itself.
// Continuation lines before the first field belong to the header when a field follows them.
HeaderAndBody SplitHeaderAndBody(std::string_view message);
// Everything up to the first empty line: for a header block the server already cut off (TOP n 0),
// where a stray line is garbage inside the header rather than the start of a body.
std::string_view LinesBeforeBlankLine(std::string_view block);

// The fields in order. Lines that are neither a field nor a continuation (an mbox "From " line,
// garbage) are skipped, and a continuation before the first field is ignored.
std::vector<HeaderField> ParseHeaderFields(std::string_view headerBlock);

// The value of the first field called name (any case), or null.
const std::string* FindField(const std::vector<HeaderField>& fields, std::string_view name);

}  // namespace mail_message
