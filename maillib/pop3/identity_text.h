// A message identity as the text callers keep beside a display line and hand back to fetch or delete
// that message: the UIDL itself when it is a plain RFC 1939 one, otherwise a tagged digest. Every
// tagged form holds a space, which no UIDL can, so the forms never collide.
#pragma once

#include <string>
#include <string_view>

#include "account_memory.h"

namespace pop3 {

// At most this many characters, so a caller can keep identities in fixed slots.
constexpr std::size_t kMaxIdentityText = 70;

// "" for kNone.
std::string IdentityText(const MessageIdentity& identity);
// The identity a text from IdentityText stands for; false for text no check could have produced.
bool ParseIdentityText(std::string_view text, MessageIdentity& identity);
// Whether the message with this UIDL is the one `identity` names.
bool UidMatches(const MessageIdentity& identity, const std::string& uid);

}  // namespace pop3
