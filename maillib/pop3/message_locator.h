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

}  // namespace pop3
