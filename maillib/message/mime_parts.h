// MIME structure: a part's header and body, what kind of content it holds, and the parts of a
// multipart body.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "header_fields.h"
#include "mime_parameters.h"

namespace mail_message {

struct MimePart {
  std::vector<HeaderField> fields;
  std::string_view body;
  MimeHeaderValue contentType;  // value "type/subtype", lower-cased
  MimeHeaderValue disposition;  // value empty when there is no Content-Disposition
  std::string transferEncoding;
  bool cutOff = false;  // the data ends inside this part: the message was cut there

  std::string_view Type() const;     // "text" of "text/plain"
  std::string_view Subtype() const;  // "plain"
  bool IsMultipart() const { return Type() == "multipart"; }
};

// Reads a part (or a whole message). Without a Content-Type, a part is text/plain, or message/rfc822
// inside a multipart/digest.
MimePart ReadMimePart(std::string_view raw, bool cutOff, bool insideDigest = false);

struct MultipartBody {
  std::vector<std::string_view> parts;
  bool closed = false;  // the closing delimiter was found
};

// The parts between the boundary delimiter lines ("--boundary", the last one "--boundary--"). The
// line end before a delimiter belongs to the delimiter. Without a closing delimiter the last part
// runs to the end of the body, less a last line that is the start of a delimiter.
MultipartBody SplitMultipart(std::string_view body, std::string_view boundary);

}  // namespace mail_message
