#include "message_locator.h"

#include "header_fetch.h"
#include "identity_text.h"
#include "mailbox_listing.h"
#include "md5.h"
#include "reply_parsing.h"

namespace pop3 {
namespace {

// The number of the one message of `listing` that `identity` names (by its UIDL, or by every
// message's headers). kMessageGone when none has it, kMessageNotUnique when several have it.
Failure FindOnlyIn(Session& session, const MessageIdentity& identity, const MailboxListing& listing,
                   std::uint32_t& number) {
  std::uint32_t found = 0;
  bool twice = false;
  auto matched = [&](std::uint32_t candidate) {
    twice = twice || found != 0;
    found = candidate;
  };
  if (identity.kind != MessageIdentity::Kind::kHeaderDigest) {
    // The identity came from a UIDL; a server that no longer lists them cannot say which it is.
    if (!listing.hasUids) return Failure::kCommandRefused;
    for (std::uint32_t i = 0; i < listing.count && !twice; ++i) {
      if (UidMatches(identity, listing.uids[i])) matched(i + 1);
    }
  } else {
    std::vector<std::uint32_t> all(listing.count);
    for (std::uint32_t i = 0; i < listing.count; ++i) all[i] = i + 1;
    HeaderFetchOutcome outcome;
    Failure failure = FetchHeaders(
        session, all, false,
        [&](std::size_t index, const HeaderBlock& block, bool complete) {
          if (complete && Md5Hex(block) == identity.value) matched(all[index]);
          return !twice;
        },
        outcome);
    if (failure != Failure::kNone) return failure;
  }
  if (twice) return Failure::kMessageNotUnique;
  if (found == 0) return Failure::kMessageGone;
  number = found;
  return Failure::kNone;
}

// A message the last check listed that moved is found only when it is there once: which of two the
// user meant is unknown.
Failure MovedMessage(Session& session, const MessageIdentity& identity, const MailboxListing& listing,
                     std::uint32_t& number) {
  Failure failure = FindOnlyIn(session, identity, listing, number);
  return failure == Failure::kMessageNotUnique ? Failure::kMessageGone : failure;
}

// Asks UIDL `expected` first and the whole listing only when the message moved.
Failure FindByUid(Session& session, const std::string& uid, std::uint32_t expected, std::uint32_t& number) {
  StatusLine status;
  if (Failure failure = session.Command("UIDL " + std::to_string(expected), status); failure != Failure::kNone) {
    return failure;
  }
  std::uint32_t answeredNumber = 0;
  std::string answeredUid;
  if (status.ok && ParseUidlLine(status.text, answeredNumber, answeredUid) && answeredNumber == expected &&
      answeredUid == uid) {
    // Still a check for duplicates would cost the whole listing; UIDLs are unique per RFC 1939,
    // and the last check only lists messages whose UIDL was unique then.
    number = expected;
    return Failure::kNone;
  }
  MailboxListing listing;
  if (Failure failure = ListMailbox(session, true, listing); failure != Failure::kNone) return failure;
  return MovedMessage(session, {MessageIdentity::Kind::kUid, uid}, listing, number);
}

Failure LocateByHeaders(Session& session, const MessageIdentity& identity, std::uint32_t listedNumber,
                        std::uint32_t& number) {
  MailboxListing listing;
  if (Failure failure = ListMailbox(session, false, listing); failure != Failure::kNone) return failure;
  if (listedNumber <= listing.count) {
    bool same = false;
    HeaderFetchOutcome outcome;
    Failure failure = FetchHeaders(
        session, {listedNumber}, false,
        [&](std::size_t, const HeaderBlock& block, bool complete) {
          same = complete && Md5Hex(block) == identity.value;
          return false;
        },
        outcome);
    if (failure != Failure::kNone) return failure;
    if (same) {
      number = listedNumber;
      return Failure::kNone;
    }
  }
  return MovedMessage(session, identity, listing, number);
}

}  // namespace

Failure LocateMessage(Session& session, const MessageIdentity& identity, std::uint32_t listedNumber,
                      std::uint32_t& number) {
  switch (identity.kind) {
    case MessageIdentity::Kind::kUid:
      return FindByUid(session, identity.value, listedNumber, number);
    case MessageIdentity::Kind::kHeaderDigest:
      return LocateByHeaders(session, identity, listedNumber, number);
    case MessageIdentity::Kind::kUidDigest:
      return Failure::kMessageGone;  // never the identity of a listed message
    case MessageIdentity::Kind::kNone:
      break;
  }
  number = listedNumber;
  return Failure::kNone;
}

Failure FindOnlyMessage(Session& session, const MessageIdentity& identity, std::uint32_t& number) {
  if (identity.kind == MessageIdentity::Kind::kNone) return Failure::kNoIdentity;
  MailboxListing listing;
  const bool byUid = identity.kind != MessageIdentity::Kind::kHeaderDigest;
  if (Failure failure = ListMailbox(session, byUid, listing); failure != Failure::kNone) return failure;
  return FindOnlyIn(session, identity, listing, number);
}

}  // namespace pop3
