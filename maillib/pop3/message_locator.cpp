#include "message_locator.h"

#include "header_fetch.h"
#include "identity_text.h"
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
  const bool byHeaders = identity.kind == MessageIdentity::Kind::kHeaderDigest;
  MailboxListing listing;
  if (Failure failure = ListMailbox(session, !byHeaders, listing); failure != Failure::kNone) return failure;
  std::uint32_t found = 0;
  bool twice = false;
  auto matched = [&](std::uint32_t candidate) {
    twice = twice || found != 0;
    found = candidate;
  };
  if (!byHeaders) {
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

}  // namespace pop3
