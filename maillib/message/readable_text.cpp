// ReadableText: the text of one message for the previewer's read-only box.
#include "body_text.h"
#include "encoded_words.h"
#include "message_text.h"
#include "mime_parts.h"
#include "text_cleanup.h"

namespace mail_message {

namespace {

// Headers come out in this order, whatever their order in the message, and an absent one leaves no
// line.
constexpr const char* kShownHeaders[] = {"From", "To", "Cc", "Date", "Subject"};
constexpr char kPartlyDownloaded[] = "[This message was only partly downloaded.]";

}  // namespace

std::string ReadableText(std::string_view rawMessage, bool messageWasCut) {
  const MimePart message = ReadMimePart(rawMessage, messageWasCut);
  std::string out;
  for (const char* name : kShownHeaders) {
    if (const std::string* value = FindField(message.fields, name)) {
      out += name;
      out += ": ";
      out += SingleLine(DecodeHeaderText(*value));
      out += "\r\n";
    }
  }
  // Written even when no header was found, so the body is always set off by a blank line.
  out += "\r\n";

  const MessageBody body = RenderBody(message);
  const std::string text = TidyLines(body.text);
  out += text;
  if (!body.attachments.empty()) {
    // TidyLines ends non-empty text with CRLF, so one more makes a blank line; with no text, the
    // blank line after the headers already does that.
    if (!text.empty()) out += "\r\n";
    for (const std::string& name : body.attachments) {
      out += "[Attachment: " + name + "]\r\n";
    }
  }
  if (messageWasCut) {
    if (!text.empty() || !body.attachments.empty()) out += "\r\n";
    out += kPartlyDownloaded;
    out += "\r\n";
  }
  return out;
}

}  // namespace mail_message
