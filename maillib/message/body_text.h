// The body of a message as text: which MIME parts to show, decoded, and which to list as attachments.
#pragma once

#include <string>
#include <vector>

#include "mime_parts.h"

namespace mail_message {

struct MessageBody {
  std::string text;                      // UTF-8; line ends not yet tidied
  std::vector<std::string> attachments;  // display names, UTF-8, one line each
};

// Walks the MIME structure of a message: text/plain parts are shown, text/html parts turned into
// text where no plain alternative exists, multipart/alternative, mixed, related and their kin
// followed (to a sane depth), everything else listed as an attachment. A part the message was cut
// inside decodes as far as it goes.
MessageBody RenderBody(const MimePart& message);

}  // namespace mail_message
