/*
 * Decodes header text that mixes plain characters with encoded words. DecodeHeaderText scans for
 * "=?", lets ParseEncodedWord judge each candidate, and gathers neighbouring words in an
 * EncodedRun. The run has to be flushed before plain text is written, or the output would come out
 * of order.
 */
#include "encoded_words.h"

#include "ascii.h"
#include "charsets.h"
#include "transfer_encoding.h"

namespace mail_message {

namespace {

// Longer charset names are garbage, not charsets; the limit keeps the scan short.
constexpr std::size_t kMaxCharsetLength = 64;

struct EncodedWord {
  std::size_t length = 0;  // 0: no encoded word here
  std::string_view charset;
  char encoding = 0;  // 'b' or 'q'
  std::string_view text;
};

bool BreaksWord(char c) { return IsAsciiWhitespace(c) || c == '?'; }

// Parses "=?charset?X?text?=" at the start of text.
EncodedWord ParseEncodedWord(std::string_view text) {
  EncodedWord word;
  if (text.size() < 8 || text[0] != '=' || text[1] != '?') return word;
  std::size_t pos = 2;
  while (pos < text.size() && pos - 2 <= kMaxCharsetLength && !BreaksWord(text[pos])) ++pos;
  // The size test also covers the reads of text[pos + 1] and text[pos + 2] below.
  if (pos == 2 || pos - 2 > kMaxCharsetLength || pos + 2 >= text.size() || text[pos] != '?') return word;
  const std::string_view charset = text.substr(2, pos - 2);
  const char encoding = LowerAscii(text[pos + 1]);
  if ((encoding != 'b' && encoding != 'q') || text[pos + 2] != '?') return word;
  const std::size_t textStart = pos + 3;
  std::size_t end = textStart;
  while (end < text.size() && !BreaksWord(text[end])) ++end;
  if (end + 1 >= text.size() || text[end] != '?' || text[end + 1] != '=') return word;
  // In "=?utf-8?Q?a?=" the text starts at 10 and end is 11, so the length is 13.
  word.length = end + 2;
  word.charset = charset;
  word.encoding = encoding;
  word.text = text.substr(textStart, end - textStart);
  return word;
}

bool IsAllWhitespace(std::string_view text) {
  for (char c : text) {
    if (!IsAsciiWhitespace(c)) return false;
  }
  return true;
}

// Collects the decoded bytes of a run of encoded words until the charset changes.
class EncodedRun {
 public:
  void Add(const EncodedWord& word, std::string& out) {
    // Bytes are joined before decoding because a multi-byte character may be split between two
    // words of the same charset.
    if (!bytes_.empty() && CharsetKey(word.charset) != CharsetKey(charset_)) Flush(out);
    charset_ = word.charset;
    bytes_ += word.encoding == 'b' ? DecodeBase64(word.text) : DecodeQEncoding(word.text);
  }
  void Flush(std::string& out) {
    if (!bytes_.empty()) out += DecodeCharset(bytes_, charset_);
    bytes_.clear();
  }

 private:
  std::string_view charset_;
  std::string bytes_;
};

}  // namespace

std::size_t EncodedWordLength(std::string_view text) { return ParseEncodedWord(text).length; }

std::string DecodeHeaderText(std::string_view raw) {
  std::string out;
  out.reserve(raw.size());
  EncodedRun run;
  bool afterEncodedWord = false;
  std::size_t plainStart = 0;  // start of the text not yet written since the last encoded word
  std::size_t pos = 0;
  while (pos < raw.size()) {
    const std::size_t candidate = raw.find("=?", pos);
    if (candidate == std::string_view::npos) break;
    const EncodedWord word = ParseEncodedWord(raw.substr(candidate));
    if (word.length == 0) {
      // A failed candidate stays in the plain text, as plainStart doesn't move.
      pos = candidate + 1;
      continue;
    }
    const std::string_view between = raw.substr(plainStart, candidate - plainStart);
    // Whitespace between two encoded words is dropped and the run goes on; other text between them
    // ends it.
    if (!(afterEncodedWord && IsAllWhitespace(between))) {
      run.Flush(out);
      out += DecodeUnlabelled(between);
    }
    run.Add(word, out);
    afterEncodedWord = true;
    pos = plainStart = candidate + word.length;
  }
  run.Flush(out);
  // With no encoded word at all, this is the whole input.
  out += DecodeUnlabelled(raw.substr(plainStart));
  return out;
}

}  // namespace mail_message
