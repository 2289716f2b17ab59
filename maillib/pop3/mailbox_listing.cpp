/*
 * Lists a mailbox after login by sending STAT and, when wanted and possible, UIDL, then reading
 * the answers in that order. The count from STAT comes first because it sizes the UIDL table and
 * bounds the message numbers accepted into it. A server that refuses UIDL still gives a successful
 * listing, with hasUids left false; a malformed or incomplete one fails.
 */
#include "mailbox_listing.h"

#include <unordered_map>

namespace pop3 {
namespace {

// The longest number (10 digits) and UIDL (512 bytes) ParseUidlLine accepts, with one space
// between, take 523 bytes, so the cut spares such a line.
constexpr std::size_t kUidLineKeep = 1024;

Failure ReadStat(Session& session, MailboxListing& listing) {
  StatusLine status;
  if (Failure failure = session.ReadStatus(status); failure != Failure::kNone) return failure;
  if (!status.ok) return Failure::kCommandRefused;
  if (!ParseStatCount(status.text, listing.count)) return Failure::kProtocolError;
  return Failure::kNone;
}

// Reads a UIDL listing; every message from 1 to count must appear exactly once.
Failure ReadUidListing(Session& session, std::uint32_t count, std::vector<std::string>& uids) {
  uids.assign(count, std::string());
  std::uint32_t seen = 0;
  bool broken = false;
  Failure failure = session.ReadLines(
      [&](std::string_view line, bool) {
        std::uint32_t number = 0;
        std::string uid;
        // An empty slot means not seen yet, which works because ParseUidlLine never accepts an
        // empty UIDL. It also refuses number 0, so number - 1 cannot wrap.
        if (!ParseUidlLine(line, number, uid) || number > count || !uids[number - 1].empty()) {
          broken = true;
          return Verdict::kMore;
        }
        uids[number - 1] = std::move(uid);
        ++seen;
        return Verdict::kMore;
      },
      kUidLineKeep, static_cast<std::size_t>(count) * 600 + 64 * 1024);
  if (failure != Failure::kNone) return failure;
  // Catches gaps: with a count of 3 and lines for 1 and 3 only, seen is 2.
  if (broken || seen != count) return Failure::kProtocolError;
  return Failure::kNone;
}

}  // namespace

Failure ListMailbox(Session& session, bool withUids, MailboxListing& listing) {
  listing = MailboxListing{};
  bool askUids = withUids && (!session.ServerCapabilities().known || session.ServerCapabilities().uidl);
  if (session.Pipelining() && askUids) {
    if (Failure failure = session.Send("STAT\r\nUIDL\r\n"); failure != Failure::kNone) return failure;
    if (Failure failure = ReadStat(session, listing); failure != Failure::kNone) return failure;
  } else {
    if (Failure failure = session.Send("STAT\r\n"); failure != Failure::kNone) return failure;
    if (Failure failure = ReadStat(session, listing); failure != Failure::kNone) return failure;
    if (!askUids) return Failure::kNone;
    if (Failure failure = session.Send("UIDL\r\n"); failure != Failure::kNone) return failure;
  }
  StatusLine status;
  if (Failure failure = session.ReadStatus(status); failure != Failure::kNone) return failure;
  if (!status.ok) return Failure::kNone;  // no UIDL on this server: headers name the messages
  if (Failure failure = ReadUidListing(session, listing.count, listing.uids); failure != Failure::kNone) {
    return failure;
  }
  listing.hasUids = true;
  listing.uidUnique.assign(listing.count, true);
  std::unordered_map<std::string, std::uint32_t> firstIndex;
  for (std::uint32_t i = 0; i < listing.count; ++i) {
    // For UIDLs a, b, a the third emplace finds index 0, so entries 2 and 0 are both marked and b
    // stays unique.
    auto [place, inserted] = firstIndex.emplace(listing.uids[i], i);
    if (!inserted) {
      listing.uidUnique[i] = false;
      listing.uidUnique[place->second] = false;
    }
  }
  return Failure::kNone;
}

}  // namespace pop3
