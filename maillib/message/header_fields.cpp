#include "header_fields.h"

#include "ascii.h"

namespace mail_message {

namespace {

// One line without its line end; next is where the next line starts.
std::string_view LineAt(std::string_view text, std::size_t start, std::size_t& next) {
  const std::size_t newline = text.find('\n', start);
  std::size_t end = newline == std::string_view::npos ? text.size() : newline;
  next = newline == std::string_view::npos ? text.size() : newline + 1;
  if (end > start && text[end - 1] == '\r') --end;
  return text.substr(start, end - start);
}

bool IsFieldNameCharacter(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return byte > 32 && byte < 127 && c != ':';
}

// A field name, perhaps blanks ("Subject : x" is seen in the wild), then a colon; the name's length
// through `nameLength`.
bool IsFieldLine(std::string_view line, std::size_t* nameLength = nullptr) {
  std::size_t nameEnd = 0;
  while (nameEnd < line.size() && IsFieldNameCharacter(line[nameEnd])) ++nameEnd;
  std::size_t colon = nameEnd;
  while (colon < line.size() && IsBlank(line[colon])) ++colon;
  if (nameLength) *nameLength = nameEnd;
  return nameEnd > 0 && colon < line.size() && line[colon] == ':';
}

bool IsContinuationLine(std::string_view line) { return !line.empty() && IsBlank(line.front()); }

// Whether the continuation lines from `start` on, with nothing before them to continue, lead to a
// field: a broken sender's stray fold, skipped as other mail readers do, rather than indented text.
bool LeadsToField(std::string_view text, std::size_t start) {
  while (start < text.size()) {
    std::size_t next = 0;
    const std::string_view line = LineAt(text, start, next);
    if (!IsContinuationLine(line)) return IsFieldLine(line);
    start = next;
  }
  return false;
}

}  // namespace

HeaderAndBody SplitHeaderAndBody(std::string_view message) {
  bool sawField = false;
  bool leadingFold = false;  // continuation lines before any field, with a field after them
  std::size_t start = 0;
  while (start < message.size()) {
    std::size_t next = 0;
    const std::string_view line = LineAt(message, start, next);
    if (line.empty() && next > start) return {message.substr(0, start), message.substr(next)};
    if (!sawField && IsContinuationLine(line) && !leadingFold) leadingFold = LeadsToField(message, start);
    const bool partOfHeader = IsFieldLine(line) || ((sawField || leadingFold) && IsContinuationLine(line)) ||
                              (start == 0 && line.substr(0, 5) == "From ");  // an mbox separator
    // Anything else is text: a message without the blank line, or a part without any header.
    if (!partOfHeader) return {message.substr(0, start), message.substr(start)};
    sawField = sawField || IsFieldLine(line);
    start = next;
  }
  return {message, {}};
}

std::string_view LinesBeforeBlankLine(std::string_view block) {
  std::size_t start = 0;
  while (start < block.size()) {
    std::size_t next = 0;
    if (LineAt(block, start, next).empty() && next > start) return block.substr(0, start);
    start = next;
  }
  return block;
}

std::vector<HeaderField> ParseHeaderFields(std::string_view headerBlock) {
  std::vector<HeaderField> fields;
  bool continuing = false;  // whether a continuation line belongs to the last field
  std::size_t start = 0;
  while (start < headerBlock.size()) {
    std::size_t next = 0;
    const std::string_view line = LineAt(headerBlock, start, next);
    start = next;
    if (!line.empty() && IsBlank(line.front())) {
      if (continuing) fields.back().value.append(line);
      continue;
    }
    std::size_t nameEnd = 0;
    continuing = IsFieldLine(line, &nameEnd);
    if (!continuing) continue;
    const std::size_t colon = line.find(':', nameEnd);
    std::string_view value = line.substr(colon + 1);
    while (!value.empty() && IsBlank(value.front())) value.remove_prefix(1);
    fields.push_back({std::string(line.substr(0, nameEnd)), std::string(value)});
  }
  return fields;
}

const std::string* FindField(const std::vector<HeaderField>& fields, std::string_view name) {
  for (const HeaderField& field : fields) {
    if (EqualsIgnoringAsciiCase(field.name, name)) return &field.value;
  }
  return nullptr;
}

}  // namespace mail_message
