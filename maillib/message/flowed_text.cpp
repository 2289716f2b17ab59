/*
 * Undoes soft line breaks: UnflowText cuts the text into lines and strips line ends, quote marks
 * and stuffing, while ParagraphJoiner gathers the pieces and appends finished paragraphs to the
 * shared output string. A paragraph ends at a line without a soft break, at a change of quote
 * depth, or at the closing End() call.
 */
#include "flowed_text.h"

namespace mail_message {

namespace {

class ParagraphJoiner {
 public:
  explicit ParagraphJoiner(std::string& out) : out_(out) {}

  void AddLine(std::size_t depth, std::string_view content, bool softBreak) {
    if (open_ && depth != depth_) End();
    depth_ = depth;
    open_ = true;
    paragraph_ += content;
    if (!softBreak) End();
  }
  void End() {
    if (!open_) return;
    out_.append(depth_, '>');
    if (depth_ > 0) out_ += ' ';
    out_ += paragraph_;
    out_ += '\n';
    paragraph_.clear();
    open_ = false;
  }

 private:
  std::string& out_;
  std::string paragraph_;
  std::size_t depth_ = 0;
  bool open_ = false;
};

}  // namespace

std::string UnflowText(std::string_view text, bool delSp) {
  std::string out;
  out.reserve(text.size());
  ParagraphJoiner joiner(out);
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t newline = text.find('\n', start);
    std::string_view line =
        text.substr(start, newline == std::string_view::npos ? std::string_view::npos : newline - start);
    start = newline == std::string_view::npos ? text.size() : newline + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    std::size_t depth = 0;
    while (depth < line.size() && line[depth] == '>') ++depth;
    std::string_view content = line.substr(depth);
    if (!content.empty() && content.front() == ' ') content.remove_prefix(1);  // space stuffing
    // The stuffing space is already gone, so a line holding just one space counts as empty and
    // ends its paragraph.
    const bool softBreak = !content.empty() && content.back() == ' ' && content != "-- ";
    if (softBreak && delSp) content.remove_suffix(1);
    joiner.AddLine(depth, content, softBreak);
  }
  // If the last line ends in a soft break, its paragraph is still open and would be lost without
  // this call.
  joiner.End();
  return out;
}

}  // namespace mail_message
