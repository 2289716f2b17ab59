// DisplayLine: the one line the docklet lists for a message.
#include "address.h"
#include "encoded_words.h"
#include "header_fields.h"
#include "message_text.h"
#include "text_cleanup.h"
#include "utf8.h"

namespace mail_message {

namespace {

constexpr char kNoSubject[] = "(no subject)";
constexpr char kUnknownSender[] = "(unknown sender)";
// A sender name longer than this (spam does it) is cut, so that the subject still shows.
constexpr std::size_t kMaxSenderCharacters = 256;

std::string SenderOf(const std::vector<HeaderField>& fields) {
  for (const char* name : {"From", "Sender"}) {
    if (const std::string* value = FindField(fields, name)) {
      std::string sender = SingleLine(SenderName(*value));
      if (!sender.empty()) return CutToCharacters(sender, kMaxSenderCharacters);
    }
  }
  return kUnknownSender;
}

std::string SubjectOf(const std::vector<HeaderField>& fields) {
  const std::string* value = FindField(fields, "Subject");
  std::string subject = value ? SingleLine(DecodeHeaderText(*value)) : std::string();
  return subject.empty() ? kNoSubject : subject;
}

}  // namespace

std::string DisplayLine(std::string_view headerBlock) {
  // Callers may hand over a whole message; only its header counts.
  const std::vector<HeaderField> fields = ParseHeaderFields(LinesBeforeBlankLine(headerBlock));
  return CutToCharacters(SenderOf(fields) + " - " + SubjectOf(fields), kMaxDisplayLineCharacters);
}

}  // namespace mail_message
