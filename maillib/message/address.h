// The name to show for the sender from an address header (From, Sender).
#pragma once

#include <string>
#include <string_view>

namespace mail_message {

// For the first mailbox in the header value (raw, unfolded): its display name; else a comment
// ("ann@example.com (Ann Lee)"); else the address itself. Quoted strings are unquoted, encoded words
// decoded, and a name wrapped in quotes once more ('Ann Lee', "\"Ann\"") is unwrapped. UTF-8, not yet
// cleaned of control characters; empty when the value holds no mailbox.
std::string SenderName(std::string_view addressHeaderValue);

}  // namespace mail_message
