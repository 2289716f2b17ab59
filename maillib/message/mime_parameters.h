// MIME header values with parameters: Content-Type and Content-Disposition, including RFC 2231's
// extended and continued parameters ("filename*0*=utf-8''%E2%82%AC; filename*1=.pdf").
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace mail_message {

struct MimeParameter {
  std::string name;     // lower-cased, without RFC 2231 section marks
  std::string bytes;    // the value: unquoted, continuations joined, %XX decoded where extended
  std::string charset;  // from an extended value; empty otherwise
  bool extended = false;
};

struct MimeHeaderValue {
  std::string value;  // lower-cased and trimmed, e.g. "text/plain" or "attachment"
  std::vector<MimeParameter> parameters;
};

// Never fails: whatever cannot be read as a parameter is skipped.
MimeHeaderValue ParseMimeHeaderValue(std::string_view raw);

// The parameter's bytes as written (for boundary and charset, which are compared, not shown); empty
// when absent.
std::string RawParameter(const MimeHeaderValue& header, std::string_view name);

// The parameter decoded for display, UTF-8: an extended value in its charset, a plain one with its
// encoded words decoded (as many mailers write file names). Empty when absent.
std::string TextParameter(const MimeHeaderValue& header, std::string_view name);

}  // namespace mail_message
