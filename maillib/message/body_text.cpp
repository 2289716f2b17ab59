#include "body_text.h"

#include <algorithm>

#include "ascii.h"
#include "charsets.h"
#include "encoded_words.h"
#include "flowed_text.h"
#include "html_text.h"
#include "text_cleanup.h"
#include "transfer_encoding.h"
#include "utf8.h"

namespace mail_message {

namespace {

// Real mail nests a few levels; the limit keeps hostile nesting from costing time or stack.
constexpr int kMaxNesting = 24;
// How many levels multipart/alternative looks into its choices to see what they hold.
constexpr int kRankLookahead = 3;

// How well a part serves as the text of a multipart/alternative; higher is better.
enum Rank { kNoText = 0, kHtmlText = 1, kPlainText = 2 };

bool IsHtml(const MimePart& part) { return part.contentType.value == "text/html"; }

// Text parts shown in the body; every other leaf part is an attachment.
bool IsShownAsText(const MimePart& part) {
  if (part.disposition.value == "attachment") return false;
  const std::string& type = part.contentType.value;
  return type == "text/plain" || type == "text/html" || type == "text/enriched" || type == "text/richtext" ||
         type == "text/markdown" || type == "text/rfc822-headers" || type == "message/delivery-status";
}

std::vector<MimePart> ChildrenOf(const MimePart& multipart) {
  const MultipartBody split = SplitMultipart(multipart.body, RawParameter(multipart.contentType, "boundary"));
  const bool digest = multipart.Subtype() == "digest";
  std::vector<MimePart> children;
  children.reserve(split.parts.size());
  for (std::size_t i = 0; i < split.parts.size(); ++i) {
    const bool cutOff = multipart.cutOff && !split.closed && i + 1 == split.parts.size();
    children.push_back(ReadMimePart(split.parts[i], cutOff, digest));
  }
  return children;
}

std::size_t RelatedRoot(const MimePart& related, const std::vector<MimePart>& children) {
  const std::string start = RawParameter(related.contentType, "start");
  if (!start.empty()) {
    for (std::size_t i = 0; i < children.size(); ++i) {
      const std::string* id = FindField(children[i].fields, "Content-ID");
      if (id && TrimAsciiWhitespace(*id) == TrimAsciiWhitespace(start)) return i;
    }
  }
  return 0;
}

int RankOf(const MimePart& part, int lookahead) {
  if (part.IsMultipart()) {
    if (lookahead <= 0) return kHtmlText;  // something, probably; not worth reading further
    const std::vector<MimePart> children = ChildrenOf(part);
    if (children.empty()) return kNoText;
    if (part.Subtype() == "related") return RankOf(children[RelatedRoot(part, children)], lookahead - 1);
    int best = kNoText;
    for (const MimePart& child : children) best = std::max(best, RankOf(child, lookahead - 1));
    return best;
  }
  // Some mailers send an empty plain alternative beside the real HTML one.
  if (!IsShownAsText(part) || TrimAsciiWhitespace(part.body).empty()) return kNoText;
  return IsHtml(part) ? kHtmlText : kPlainText;
}

bool IsUtf8OrUnlabelled(const std::string& charset) {
  const std::string key = CharsetKey(charset);
  return key.empty() || key == "utf8" || key == "usascii" || key == "ascii";
}

std::string DecodedText(const MimePart& part) {
  std::string bytes = DecodeTransferEncoding(part.body, part.transferEncoding);
  std::string charset = RawParameter(part.contentType, "charset");
  if (charset.empty() && IsHtml(part)) charset = DeclaredHtmlCharset(bytes);
  // A cut message may stop inside a character; dropping its start keeps the rest from reading as
  // another charset.
  if (part.cutOff && IsUtf8OrUnlabelled(charset)) bytes.resize(bytes.size() - UnfinishedUtf8Tail(bytes));
  std::string text = DecodeCharset(bytes, charset);
  if (IsHtml(part)) return HtmlToText(text);
  if (EqualsIgnoringAsciiCase(RawParameter(part.contentType, "format"), "flowed")) {
    return UnflowText(text, EqualsIgnoringAsciiCase(RawParameter(part.contentType, "delsp"), "yes"));
  }
  return text;
}

std::string WithoutFolders(std::string name) {
  const std::size_t slash = name.find_last_of("/\\");
  return slash == std::string::npos ? name : name.substr(slash + 1);
}

std::string AttachmentName(const MimePart& part) {
  std::string name = SingleLine(TextParameter(part.disposition, "filename"));
  if (name.empty()) name = SingleLine(TextParameter(part.contentType, "name"));
  name = WithoutFolders(name);
  if (!name.empty()) return name;
  if (part.contentType.value == "message/rfc822") {
    const MimePart inner = ReadMimePart(part.body, part.cutOff);
    const std::string* subject = FindField(inner.fields, "Subject");
    const std::string title = subject ? SingleLine(DecodeHeaderText(*subject)) : std::string();
    return title.empty() ? "message" : "message \"" + title + "\"";
  }
  return "unnamed " + SingleLine(DecodeUnlabelled(part.contentType.value));
}

class BodyRenderer {
 public:
  MessageBody Render(const MimePart& message) {
    Walk(message, 0);
    return std::move(body_);
  }

 private:
  void Walk(const MimePart& part, int depth) {
    if (depth > kMaxNesting) return;
    if (part.IsMultipart()) {
      WalkMultipart(part, depth);
    } else if (IsShownAsText(part)) {
      AppendText(DecodedText(part));
    } else {
      body_.attachments.push_back(AttachmentName(part));
    }
  }

  void WalkMultipart(const MimePart& part, int depth) {
    const std::vector<MimePart> children = ChildrenOf(part);
    if (children.empty()) {
      // No parts where parts were promised (a wrong or missing boundary): show what is there.
      AppendText(DecodeUnlabelled(part.body));
      return;
    }
    const std::string_view subtype = part.Subtype();
    if (subtype == "alternative") {
      // The best text wins; among equals the last, which senders put as their preferred form.
      std::size_t chosen = 0;
      int best = kNoText;
      for (std::size_t i = 0; i < children.size(); ++i) {
        const int rank = RankOf(children[i], kRankLookahead);
        if (rank >= best) {
          best = rank;
          chosen = i;
        }
      }
      Walk(children[chosen], depth + 1);
    } else if (subtype == "related") {
      // The root is the document; the other parts are its pictures, not attachments of the mail.
      const std::size_t root = RelatedRoot(part, children);
      Walk(children[root], depth + 1);
      for (std::size_t i = 0; i < children.size(); ++i) {
        if (i != root && children[i].disposition.value == "attachment") Walk(children[i], depth + 1);
      }
    } else {
      for (const MimePart& child : children) Walk(child, depth + 1);
    }
  }

  void AppendText(const std::string& text) {
    if (TrimAsciiWhitespace(text).empty()) return;
    if (!body_.text.empty()) body_.text += "\n\n";
    body_.text += text;
  }

  MessageBody body_;
};

}  // namespace

MessageBody RenderBody(const MimePart& message) { return BodyRenderer().Render(message); }

}  // namespace mail_message
