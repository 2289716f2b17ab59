/*
 * Checks a mailbox and fetches or deletes single messages, opening a new session for each
 * operation and limiting the whole call with one deadline. A check lists the mailbox, reuses
 * remembered lines, fetches headers for the others until the line budget is full, and records
 * which identity each number had. Fetch and Delete use that record to find the message again in a
 * new session, where its number may differ. FetchById and DeleteById take the identity from the
 * caller instead and do not consult the record.
 */
#include "mail_client.h"

#include "display_lines.h"
#include "header_fetch.h"
#include "identity_text.h"
#include "line_plan.h"
#include "mailbox_listing.h"
#include "md5.h"
#include "message_locator.h"
#include "message_text.h"

namespace pop3 {
namespace {

// A check that had to drop the connection inside a long RETR (servers without TOP) starts a new
// session; each one makes progress, and after this many the rest is read through instead.
constexpr int kMostAbandonedSessions = 20;
// Reading stops at kFetchLimitBytes; only a single line longer than this could reach it.
constexpr std::size_t kFetchAnswerLimit = 64 * 1024 * 1024;

// Reads the answer to a RETR that was accepted and makes the readable text of it.
Failure ReadRetrievedMessage(Session& session, FetchResult& result) {
  std::string raw;
  bool cut = false;
  Failure failure = session.ReadLines(
      [&](std::string_view line, bool) {
        raw.append(line.data(), line.size());
        // The reader strips line ends, so each is put back as CRLF before the message is parsed.
        raw += "\r\n";
        return raw.size() >= kFetchLimitBytes ? Verdict::kStop : Verdict::kMore;
      },
      kFetchLimitBytes, kFetchAnswerLimit, &cut);
  if (failure != Failure::kNone) return failure;
  // After a cut, the rest of the message is still on its way and would be read as the answer to
  // QUIT. The result of QUIT is ignored because the message is already in hand.
  if (!cut) session.Quit();
  return MakeFetchResult(raw, cut, result);
}

}  // namespace

Failure MakeFetchResult(const std::string& raw, bool cut, FetchResult& result) {
  result.cut = cut;
  const std::string readable = mail_message::ReadableText(raw, cut);
  result.text = mail_message::Utf8ToAnsi(readable);
  // Text that converts to nothing counts as a failed conversion, so it is not shown as an empty
  // message.
  if (result.text.empty() && !readable.empty()) return Failure::kInternal;
  return Failure::kNone;
}

// The deadline is made once, outside the loop, so retries share the time budget rather than
// renewing it. Sessions 0 to 19 may be abandoned; session 20 may not, so it cannot ask for a retry
// and the loop ends.
Failure MailClient::Check(const Account& account, std::size_t lineBudget, CheckResult& result) {
  Deadline deadline(callBudget_);
  for (int session = 0;; ++session) {
    bool retry = false;
    Failure failure = CheckOnce(account, lineBudget, session < kMostAbandonedSessions, deadline, result, retry);
    if (failure != Failure::kNone || !retry) return failure;
  }
}

// Runs one session of a check. `result` and the recorded identities change only when the check
// completes; an abandoned session sets `retry` and stores just the lines it learned.
Failure MailClient::CheckOnce(const Account& account, std::size_t lineBudget, bool mayAbandon, const Deadline& deadline,
                              CheckResult& result, bool& retry) {
  retry = false;
  const AccountKey key = MakeAccountKey(account.host, account.user, account.port);
  std::unique_ptr<Session> session;
  if (Failure failure = Session::Open(connector_, account, deadline, session, tlsHistory_); failure != Failure::kNone) {
    return failure;
  }
  MailboxListing listing;
  if (Failure failure = ListMailbox(*session, true, listing); failure != Failure::kNone) return failure;

  const LinesByUid remembered = memory_.RememberedLines(key);
  LinePlan plan(listing.count, lineBudget);
  std::vector<MessageIdentity> listed(listing.count);
  if (listing.hasUids) {
    for (std::uint32_t i = 0; i < listing.count; ++i) {
      // A message with a shared UIDL also gets no remembered line, so its headers are fetched
      // afresh whenever the budget reaches it.
      if (!listing.uidUnique[i]) continue;  // which of the two the user means could not be told
      listed[i] = {MessageIdentity::Kind::kUid, listing.uids[i]};
      auto found = remembered.find(listing.uids[i]);
      if (found != remembered.end()) plan.Set(i, found->second);
    }
  }
  plan.Advance();

  std::vector<std::uint32_t> toFetch;
  // When remembered lines already fill the budget, nothing is fetched at all.
  if (!plan.Full()) {
    for (std::uint32_t i = 0; i < listing.count; ++i) {
      // Slots count from 0 and message numbers from 1, so slot 4 is message 5. Every unknown slot
      // is queued, and the sink ends the fetching once the plan is full.
      if (!plan.Known(i)) toFetch.push_back(i + 1);
    }
  }
  LinesByUid learned;
  HeaderFetchOutcome outcome;
  // Abandoning needs UIDLs: without them the next session could not recognise the lines already
  // learned and would start over.
  Failure failure = FetchHeaders(
      *session, toFetch, mayAbandon && listing.hasUids,
      [&](std::size_t index, const HeaderBlock& block, bool complete) {
        std::uint32_t message = toFetch[index] - 1;
        std::string line = DisplayLineFor(block);
        // A refused message still gets a line, made from an empty block, but it is not learned, so
        // a later check can try again. The copy must be taken before `line` is moved into the
        // plan.
        if (complete && listing.hasUids && listing.uidUnique[message]) learned[listing.uids[message]] = line;
        // Without UIDLs the digest of the header block becomes the identity, so only messages
        // whose headers were fetched get one.
        if (complete && !listing.hasUids) listed[message] = {MessageIdentity::Kind::kHeaderDigest, Md5Hex(block)};
        plan.Set(message, std::move(line));
        return !plan.Full();
      },
      outcome);
  if (failure != Failure::kNone) return failure;
  if (outcome.abandoned) {
    // Stored now so that the next session finds these lines remembered and gets further down the
    // list.
    memory_.AddLines(key, learned);
    retry = true;
    return Failure::kNone;
  }
  session->QuitWithoutWaiting();  // nothing was changed, so the answer does not matter

  // Rebuilt from the current listing, so lines of messages that have left the mailbox are dropped,
  // while those beyond the line budget are kept.
  LinesByUid kept;
  if (listing.hasUids) {
    for (std::uint32_t i = 0; i < listing.count; ++i) {
      if (!listing.uidUnique[i]) continue;
      const std::string& uid = listing.uids[i];
      auto fresh = learned.find(uid);
      if (fresh != learned.end()) {
        kept[uid] = fresh->second;
        continue;
      }
      auto old = remembered.find(uid);
      if (old != remembered.end()) kept[uid] = old->second;
    }
  }
  result.count = listing.count;
  result.lines = plan.FittingLines();
  result.ids.clear();
  // Line i belongs to message i only because a check never drops a slot, which makes the fitting
  // lines an unbroken run from the first. This must come before `listed` is moved away below.
  for (std::size_t i = 0; i < result.lines.size(); ++i) result.ids.push_back(IdentityText(listed[i]));
  memory_.RecordCheck(key, std::move(listed), std::move(kept));
  return Failure::kNone;
}

// Opens a session, finds the message and sends the command with its current number. `verb` must
// end in a space, as "RETR " does. A refusal by the server is not a Failure here: it is left in
// `status`, and the session stays open for the caller to read the answer or quit.
Failure MailClient::CommandOnListedMessage(const Account& account, const MessageIdentity& identity,
                                           std::uint32_t listedNumber, const char* verb, const Deadline& deadline,
                                           std::unique_ptr<Session>& session, StatusLine& status) {
  if (Failure failure = Session::Open(connector_, account, deadline, session, tlsHistory_); failure != Failure::kNone) {
    return failure;
  }
  std::uint32_t current = 0;
  if (Failure failure = LocateMessage(*session, identity, listedNumber, current); failure != Failure::kNone) {
    return failure;
  }
  return session->Command(verb + std::to_string(current), status);
}

Failure MailClient::Fetch(const Account& account, std::uint32_t number, FetchResult& result) {
  Deadline deadline(callBudget_);
  const AccountKey key = MakeAccountKey(account.host, account.user, account.port);
  // Reading is harmless, so a number no check has listed yet is taken as the server's own.
  MessageIdentity identity;
  memory_.ListedIdentity(key, number, identity);

  std::unique_ptr<Session> session;
  StatusLine status;
  if (Failure failure = CommandOnListedMessage(account, identity, number, "RETR ", deadline, session, status);
      failure != Failure::kNone) {
    return failure;
  }
  // With no identity, the bare number was all there was to go on, so a refusal is taken to mean
  // that no such message exists. Otherwise the message had just been located, and the server
  // declined to send it.
  if (!status.ok)
    return identity.kind == MessageIdentity::Kind::kNone ? Failure::kMessageGone : Failure::kCommandRefused;
  return ReadRetrievedMessage(*session, result);
}

Failure MailClient::Delete(const Account& account, std::uint32_t number) {
  Deadline deadline(callBudget_);
  const AccountKey key = MakeAccountKey(account.host, account.user, account.port);
  MessageIdentity identity;
  // Unlike Fetch, this does not fall back on the bare number, since it could delete a message the
  // user never saw. No connection is opened in that case.
  if (!memory_.ListedIdentity(key, number, identity)) return Failure::kNotChecked;

  std::unique_ptr<Session> session;
  StatusLine status;
  if (Failure failure = CommandOnListedMessage(account, identity, number, "DELE ", deadline, session, status);
      failure != Failure::kNone) {
    return failure;
  }
  if (!status.ok) return Failure::kCommandRefused;
  // The server removes the message only when QUIT is confirmed.
  if (Failure failure = session->Quit(); failure != Failure::kNone) return failure;
  // Done only after QUIT succeeded; after any earlier failure the message may still exist, so its
  // record stays.
  memory_.ForgetListed(key, number, identity);
  return Failure::kNone;
}

// Like CommandOnListedMessage, but works from the identity text alone, so no earlier check is
// needed. Here a refusal is turned into kCommandRefused, so kNone means the command was accepted.
Failure MailClient::CommandOnIdentifiedMessage(const Account& account, std::string_view id, const char* verb,
                                               const Deadline& deadline, std::unique_ptr<Session>& session) {
  MessageIdentity identity;
  // Parsed before connecting, so a malformed id costs no session.
  if (!ParseIdentityText(id, identity)) return Failure::kNoIdentity;
  if (Failure failure = Session::Open(connector_, account, deadline, session, tlsHistory_); failure != Failure::kNone) {
    return failure;
  }
  std::uint32_t number = 0;
  if (Failure failure = FindOnlyMessage(*session, identity, number); failure != Failure::kNone) return failure;
  // Numbers stay put within a session, so this is still that message.
  StatusLine status;
  if (Failure failure = session->Command(verb + std::to_string(number), status); failure != Failure::kNone) {
    return failure;
  }
  return status.ok ? Failure::kNone : Failure::kCommandRefused;
}

Failure MailClient::FetchById(const Account& account, std::string_view id, FetchResult& result) {
  // Declared before the session so that it is destroyed after it; LineReader keeps only a
  // reference to its deadline.
  Deadline deadline(callBudget_);
  std::unique_ptr<Session> session;
  if (Failure failure = CommandOnIdentifiedMessage(account, id, "RETR ", deadline, session);
      failure != Failure::kNone) {
    return failure;
  }
  return ReadRetrievedMessage(*session, result);
}

// The result of QUIT is the result of the deletion, so kNone means the server confirmed it.
// Recorded check data is left as it was.
Failure MailClient::DeleteById(const Account& account, std::string_view id) {
  Deadline deadline(callBudget_);
  std::unique_ptr<Session> session;
  if (Failure failure = CommandOnIdentifiedMessage(account, id, "DELE ", deadline, session);
      failure != Failure::kNone) {
    return failure;
  }
  // The server removes the message only when QUIT is confirmed.
  return session->Quit();
}

}  // namespace pop3
