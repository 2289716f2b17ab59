#include "mime_parts.h"

#include "ascii.h"

namespace mail_message {

namespace {

bool IsLineStart(std::string_view text, std::size_t pos) { return pos == 0 || text[pos - 1] == '\n'; }

// After "--boundary" at pos: an optional "--" and blanks up to the line end. Returns whether this is
// a delimiter line, and sets closing and the start of the next line.
bool EndsDelimiterLine(std::string_view text, std::size_t pos, bool& closing, std::size_t& nextLine) {
  closing = text.substr(pos, 2) == "--";
  if (closing) pos += 2;
  while (pos < text.size() && IsBlank(text[pos])) ++pos;
  if (pos < text.size() && text[pos] == '\r') ++pos;
  if (pos < text.size() && text[pos] != '\n') return false;
  nextLine = pos < text.size() ? pos + 1 : pos;
  return true;
}

// The end of the content before a delimiter line that starts at lineStart: without its line end.
std::size_t ContentEndBefore(std::string_view text, std::size_t lineStart) {
  std::size_t end = lineStart;
  if (end > 0 && text[end - 1] == '\n') --end;
  if (end > 0 && text[end - 1] == '\r') --end;
  return end;
}

}  // namespace

std::string_view MimePart::Type() const {
  const std::string_view full = contentType.value;
  return full.substr(0, full.find('/'));
}

std::string_view MimePart::Subtype() const {
  const std::string_view full = contentType.value;
  const std::size_t slash = full.find('/');
  return slash == std::string_view::npos ? std::string_view() : TrimAsciiWhitespace(full.substr(slash + 1));
}

MimePart ReadMimePart(std::string_view raw, bool cutOff, bool insideDigest) {
  MimePart part;
  const HeaderAndBody split = SplitHeaderAndBody(raw);
  part.fields = ParseHeaderFields(split.header);
  part.body = split.body;
  part.cutOff = cutOff;
  const std::string* contentType = FindField(part.fields, "Content-Type");
  part.contentType = ParseMimeHeaderValue(contentType ? *contentType : std::string_view());
  if (part.contentType.value.find('/') == std::string::npos) {
    // Missing or unreadable: the defaults, keeping a charset that was given.
    part.contentType.value = insideDigest ? "message/rfc822" : "text/plain";
  }
  if (const std::string* disposition = FindField(part.fields, "Content-Disposition")) {
    part.disposition = ParseMimeHeaderValue(*disposition);
  }
  if (const std::string* encoding = FindField(part.fields, "Content-Transfer-Encoding")) {
    part.transferEncoding = AsciiLowercase(TrimAsciiWhitespace(*encoding));
  }
  return part;
}

MultipartBody SplitMultipart(std::string_view body, std::string_view boundary) {
  MultipartBody result;
  if (boundary.empty()) return result;
  const std::string delimiter = "--" + std::string(boundary);
  std::size_t partStart = std::string_view::npos;  // npos: still in the preamble
  std::size_t search = 0;
  while (search < body.size()) {
    const std::size_t found = body.find(delimiter, search);
    if (found == std::string_view::npos) break;
    search = found + 1;
    bool closing = false;
    std::size_t nextLine = 0;
    if (!IsLineStart(body, found) || !EndsDelimiterLine(body, found + delimiter.size(), closing, nextLine)) continue;
    if (partStart != std::string_view::npos) {
      const std::size_t end = ContentEndBefore(body, found);
      result.parts.push_back(body.substr(partStart, end > partStart ? end - partStart : 0));
    }
    if (closing) {
      result.closed = true;
      return result;
    }
    partStart = nextLine;
    search = nextLine;
  }
  if (partStart != std::string_view::npos) {
    // Unclosed: the data was cut. A last line that begins a delimiter is one the cut went through.
    std::size_t end = body.size();
    const std::size_t lastLine = body.rfind('\n');
    const std::size_t lastLineStart = lastLine == std::string_view::npos ? 0 : lastLine + 1;
    if (lastLineStart >= partStart && end > lastLineStart &&
        std::string_view(delimiter).substr(0, end - lastLineStart) == body.substr(lastLineStart)) {
      end = ContentEndBefore(body, lastLineStart);
    }
    result.parts.push_back(body.substr(partStart, end > partStart ? end - partStart : 0));
  }
  return result;
}

}  // namespace mail_message
