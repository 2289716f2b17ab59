#include "message_locator.h"

#include "header_fetch.h"
#include "mailbox_listing.h"
#include "md5.h"

namespace pop3 {
namespace {

Failure LocateByHeaders(Session& session, const std::string& digest, std::uint32_t listedNumber,
                        std::uint32_t& number) {
  MailboxListing listing;
  if (Failure failure = ListMailbox(session, false, listing); failure != Failure::kNone) return failure;
  HeaderFetchOutcome outcome;
  if (listedNumber <= listing.count) {
    bool same = false;
    Failure failure = FetchHeaders(
        session, {listedNumber}, false,
        [&](std::size_t, const HeaderBlock& block, bool complete) {
          same = complete && Md5Hex(block) == digest;
          return false;
        },
        outcome);
    if (failure != Failure::kNone) return failure;
    if (same) {
      number = listedNumber;
      return Failure::kNone;
    }
  }
  // Moved: look at every message, and accept only a single match.
  std::vector<std::uint32_t> all(listing.count);
  for (std::uint32_t i = 0; i < listing.count; ++i) all[i] = i + 1;
  std::uint32_t found = 0;
  bool twice = false;
  Failure failure = FetchHeaders(
      session, all, false,
      [&](std::size_t index, const HeaderBlock& block, bool complete) {
        if (complete && Md5Hex(block) == digest) {
          if (found != 0) twice = true;
          found = all[index];
        }
        return !twice;
      },
      outcome);
  if (failure != Failure::kNone) return failure;
  if (found == 0 || twice) return Failure::kMessageGone;
  number = found;
  return Failure::kNone;
}

}  // namespace

Failure LocateMessage(Session& session, const MessageIdentity& identity, std::uint32_t listedNumber,
                      std::uint32_t& number) {
  switch (identity.kind) {
    case MessageIdentity::Kind::kUid:
      return FindByUid(session, identity.value, listedNumber, number);
    case MessageIdentity::Kind::kHeaderDigest:
      return LocateByHeaders(session, identity.value, listedNumber, number);
    case MessageIdentity::Kind::kNone:
      break;
  }
  number = listedNumber;
  return Failure::kNone;
}

}  // namespace pop3
