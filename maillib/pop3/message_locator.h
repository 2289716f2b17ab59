// Finds the current number of a message the last check listed: numbers change when another client
// deletes mail, identities do not.
#pragma once

#include <cstdint>

#include "account_memory.h"
#include "failure.h"
#include "session.h"

namespace pop3 {

// kMessageGone when the message is no longer there, or no longer there just once.
Failure LocateMessage(Session& session, const MessageIdentity& identity, std::uint32_t listedNumber,
                      std::uint32_t& number);

// The number of the one message that `identity` names, looked for afresh in the whole mailbox (the
// UIDL listing, or every message's headers). kMessageGone when none has it, kMessageNotUnique when
// several have it.
Failure FindOnlyMessage(Session& session, const MessageIdentity& identity, std::uint32_t& number);

}  // namespace pop3
