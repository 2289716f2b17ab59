// STAT and UIDL after login: how many messages there are and what each is called.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "failure.h"
#include "session.h"

namespace pop3 {

struct MailboxListing {
  std::uint32_t count = 0;
  bool hasUids = false;
  std::vector<std::string> uids;  // uids[i] names message i + 1, when hasUids
  std::vector<bool> uidUnique;    // false for a UIDL the server gave to two messages
};

// STAT, and UIDL unless `withUids` is false; a server without UIDL leaves hasUids false.
Failure ListMailbox(Session& session, bool withUids, MailboxListing& listing);

}  // namespace pop3
