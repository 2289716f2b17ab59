#include "imap_client.h"

#include <algorithm>
#include <deque>
#include <memory>
#include <unordered_map>

#include "display_lines.h"
#include "fetch_data.h"
#include "imap_session.h"
#include "line_plan.h"

namespace imap {
namespace {

using pop3::Failure;

// The header fields a display line is made of: fetching only these keeps a cold check small.
constexpr char kHeaderItem[] = "BODY.PEEK[HEADER.FIELDS (FROM SENDER SUBJECT)]";
// UIDs per UID FETCH, and how many of those may be on their way at once: a cold check of a thousand
// messages is one round trip, and a small line budget stops the fetching early.
constexpr std::size_t kFetchBatch = 250;
constexpr std::size_t kBatchesInFlight = 4;
// Upper bound on the UIDs one check takes in, so that a server's answer cannot grow the lists
// without limit.
constexpr std::uint32_t kMostMessages = 1000000;

// What a command's refusal means. A token that ran out refuses every command from then on, and a
// fresh one may carry the same call.
Failure CommandFailure(const Session& session, const Status& status) {
  if (session.RefusesToken(status)) return Failure::kTokenRefused;
  if (status.code == "UNAVAILABLE" || status.code == "LIMIT") return Failure::kServerBusy;
  if (status.code == "INUSE") return Failure::kMailboxInUse;
  if (status.code == "SERVERBUG") return Failure::kServerError;
  return Failure::kCommandRefused;
}

// The UIDVALIDITY an EXAMINE or SELECT reported.
struct Validity {
  bool known = false;
  std::uint32_t value = 0;
  void Note(const Response& response) {
    // A later UIDVALIDITY replaces an earlier one, and one that cannot be read clears `known`,
    // which the callers treat as a protocol error.
    if (response.word == "OK" && response.code == "UIDVALIDITY") known = ParseNumber(response.codeArgument, value);
  }
};

// The answers to two commands already sent.
Failure AwaitTwo(Session& session, const std::vector<std::string>& tags, const UntaggedSink& sink, Status& firstStatus,
                 Status& secondStatus) {
  // The tags must be in sending order. The sink may see responses to either command during either
  // wait, so it must tell them apart by content, not by which answer is awaited.
  if (tags.size() != 2) return Failure::kInternal;
  if (Failure failure = session.Await(tags[0], sink, firstStatus); failure != Failure::kNone) return failure;
  return session.Await(tags[1], sink, secondStatus);
}

// Sends `first` and `second` at once and waits for both answers.
Failure RunTwo(Session& session, const CommandText& first, const CommandText& second, const UntaggedSink& sink,
               Status& firstStatus, Status& secondStatus) {
  std::vector<std::string> tags(2);
  if (Failure failure = session.Send(first, tags[0], sink); failure != Failure::kNone) return failure;
  if (Failure failure = session.Send(second, tags[1], sink); failure != Failure::kNone) return failure;
  return AwaitTwo(session, tags, sink, firstStatus, secondStatus);
}

// EXPUNGE carries a message number in front, while VANISHED has its UIDs in the data, so only the
// first is required to be numbered.
bool IsExpungeNotice(const Response& response) {
  return response.kind == Response::Kind::kUntagged &&
         ((response.numbered && response.word == "EXPUNGE") || response.word == "VANISHED");
}

}  // namespace

// For example, UIDVALIDITY 17 and UID 42 give "17.42"; ParseMessageId takes the two apart again at
// the first dot.
std::string MessageId(std::uint32_t uidValidity, std::uint32_t uid) {
  return std::to_string(uidValidity) + "." + std::to_string(uid);
}

bool ParseMessageId(std::string_view id, std::uint32_t& uidValidity, std::uint32_t& uid) {
  std::size_t dot = id.find('.');
  if (dot == std::string_view::npos) return false;
  return ParseNumber(id.substr(0, dot), uidValidity) && ParseNumber(id.substr(dot + 1), uid);
}

Failure ImapClient::Check(const pop3::Account& account, std::size_t lineBudget, pop3::CheckResult& result) {
  pop3::Deadline deadline(callBudget_);
  const pop3::AccountKey key = pop3::MakeAccountKey(account.host, account.user, account.port);
  // Read-only, so that nothing the check does changes what the user's mail client shows; sent right
  // behind the login.
  std::unique_ptr<Session> session;
  std::vector<std::string> tags;
  if (Failure failure = Session::Open(connector_, account, deadline, tlsHistory_, session,
                                      {CommandText("EXAMINE INBOX"), CommandText("UID SEARCH UNSEEN")}, &tags);
      failure != Failure::kNone) {
    return failure;
  }
  Validity validity;
  std::vector<std::uint32_t> uids;
  bool unreadable = false;
  Status examined;
  Status searched;
  Failure failure = AwaitTwo(
      *session, tags,
      [&](const Response& response) {
        validity.Note(response);
        std::vector<std::uint32_t> found;
        if (response.word == "SEARCH") {
          if (!ParseNumbers(response.data, kMostMessages - uids.size(), found)) unreadable = true;
        } else if (response.word == "ESEARCH") {  // IMAP4rev2
          if (!ParseEsearchAll(response.data, kMostMessages - uids.size(), found)) unreadable = true;
        }
        uids.insert(uids.end(), found.begin(), found.end());
      },
      examined, searched);
  if (failure != Failure::kNone) return failure;
  if (!examined.Ok()) return CommandFailure(*session, examined);
  if (!searched.Ok()) return CommandFailure(*session, searched);
  // Without UIDVALIDITY a UID names nothing for sure.
  if (unreadable || !validity.known) return Failure::kProtocolError;
  std::sort(uids.begin(), uids.end());
  uids.erase(std::unique(uids.begin(), uids.end()), uids.end());

  std::vector<std::string> messageIds;
  messageIds.reserve(uids.size());
  for (std::uint32_t uid : uids) messageIds.push_back(MessageId(validity.value, uid));
  // Lines remembered under another UIDVALIDITY have other identities, so they are not found here
  // and are forgotten when the check is recorded.
  const pop3::LinesByUid remembered = memory_.RememberedLines(key);
  pop3::LinePlan plan(uids.size(), lineBudget);
  std::vector<std::size_t> toFetch;
  for (std::size_t i = 0; i < uids.size(); ++i) {
    auto found = remembered.find(messageIds[i]);
    if (found != remembered.end()) {
      plan.Set(i, found->second);
    } else {
      toFetch.push_back(i);
    }
  }
  plan.Advance();

  std::unordered_map<std::uint32_t, std::size_t> indexOfUid;
  for (std::size_t i : toFetch) indexOfUid[uids[i]] = i;
  pop3::LinesByUid learned;
  bool broken = false;
  const UntaggedSink fetchSink = [&](const Response& response) {
    if (response.word != "FETCH") return;
    FetchData data;
    if (!ParseFetch(response, data)) {
      broken = true;
      return;
    }
    auto found = indexOfUid.find(data.uid);
    if (found == indexOfUid.end() || !data.hasBody || plan.Known(found->second)) return;
    std::string line = pop3::DisplayLineFor(data.body);
    learned[messageIds[found->second]] = line;
    plan.Set(found->second, std::move(line));
  };
  struct Batch {
    std::string tag;
    std::size_t begin;
    std::size_t end;
  };
  std::deque<Batch> inFlight;
  std::size_t next = 0;
  for (;;) {
    while (inFlight.size() < kBatchesInFlight && next < toFetch.size() && !plan.Full()) {
      std::size_t end = std::min(toFetch.size(), next + kFetchBatch);
      std::vector<std::uint32_t> batch;
      for (std::size_t i = next; i < end; ++i) batch.push_back(uids[toFetch[i]]);
      CommandText command("UID FETCH " + UidSet(batch) + " (UID " + kHeaderItem + ")");
      std::string tag;
      if (Failure sent = session->Send(command, tag, fetchSink); sent != Failure::kNone) return sent;
      inFlight.push_back({tag, next, end});
      next = end;
    }
    if (inFlight.empty()) break;
    Status fetched;
    if (Failure awaited = session->Await(inFlight.front().tag, fetchSink, fetched); awaited != Failure::kNone) {
      return awaited;
    }
    if (broken) return Failure::kProtocolError;
    if (!fetched.Ok()) return CommandFailure(*session, fetched);
    // A message the server sent nothing for was expunged since the search.
    for (std::size_t i = inFlight.front().begin; i < inFlight.front().end; ++i) {
      if (!plan.Known(toFetch[i])) plan.Drop(toFetch[i]);
    }
    inFlight.pop_front();
  }
  session->LogoutWithoutWaiting();

  std::vector<pop3::MessageIdentity> listed;
  pop3::LinesByUid kept;
  std::uint32_t count = 0;
  for (std::size_t i = 0; i < uids.size(); ++i) {
    if (plan.Gone(i)) continue;
    ++count;
    listed.push_back({pop3::MessageIdentity::Kind::kUid, messageIds[i]});
    if (plan.Known(i)) kept[messageIds[i]] = plan.Line(i);
  }
  memory_.RecordCheck(key, std::move(listed), std::move(kept));
  result.count = count;
  result.lines.clear();
  result.ids.clear();
  for (std::size_t i : plan.Fitting()) {
    result.lines.push_back(plan.Line(i));
    result.ids.push_back(messageIds[i]);
  }
  return Failure::kNone;
}

// The number refers to the last recorded check, not to the server's own numbering, so without a
// matching entry the call ends before any connection is made.
Failure ImapClient::Fetch(const pop3::Account& account, std::uint32_t number, pop3::FetchResult& result) {
  pop3::MessageIdentity identity;
  if (!memory_.ListedIdentity(pop3::MakeAccountKey(account.host, account.user, account.port), number, identity)) {
    return Failure::kNotChecked;
  }
  return FetchById(account, identity.value, result);
}

Failure ImapClient::FetchById(const pop3::Account& account, std::string_view id, pop3::FetchResult& result) {
  std::uint32_t uidValidity = 0;
  std::uint32_t uid = 0;
  if (!ParseMessageId(id, uidValidity, uid)) return Failure::kNoIdentity;
  pop3::Deadline deadline(callBudget_);
  // Read-only again, and BODY.PEEK: reading a message in the previewer leaves it unseen.
  std::unique_ptr<Session> session;
  std::vector<std::string> tags;
  const CommandText fetch("UID FETCH " + std::to_string(uid) + " (UID RFC822.SIZE BODY.PEEK[]<0." +
                          std::to_string(pop3::kFetchLimitBytes) + ">)");
  if (Failure failure = Session::Open(connector_, account, deadline, tlsHistory_, session,
                                      {CommandText("EXAMINE INBOX"), fetch}, &tags);
      failure != Failure::kNone) {
    return failure;
  }
  Validity validity;
  FetchData message;
  bool found = false;
  bool broken = false;
  Status examined;
  Status fetched;
  Failure failure = AwaitTwo(
      *session, tags,
      [&](const Response& response) {
        validity.Note(response);
        if (response.word != "FETCH") return;
        FetchData data;
        if (!ParseFetch(response, data)) {
          broken = true;
        } else if (data.uid == uid && data.hasBody) {
          message = std::move(data);
          found = true;
        }
      },
      examined, fetched);
  if (failure != Failure::kNone) return failure;
  if (!examined.Ok()) return CommandFailure(*session, examined);
  if (!fetched.Ok()) return CommandFailure(*session, fetched);
  if (broken || !validity.known) return Failure::kProtocolError;
  session->LogoutWithoutWaiting();
  // Under another UIDVALIDITY the same UID may be another message.
  if (validity.value != uidValidity || !found) return Failure::kMessageGone;
  bool cut = message.body.size() >= pop3::kFetchLimitBytes || (message.hasSize && message.size > message.body.size());
  if (message.body.size() > pop3::kFetchLimitBytes) message.body.resize(pop3::kFetchLimitBytes);
  return pop3::MakeFetchResult(message.body, cut, result);
}

Failure ImapClient::Delete(const pop3::Account& account, std::uint32_t number) {
  const pop3::AccountKey key = pop3::MakeAccountKey(account.host, account.user, account.port);
  pop3::MessageIdentity identity;
  if (!memory_.ListedIdentity(key, number, identity)) return Failure::kNotChecked;
  Failure failure = DeleteById(account, identity.value);
  // Only after success: a failed delete keeps the number valid, so the caller can try again.
  if (failure == Failure::kNone) memory_.ForgetListed(key, number, identity);
  return failure;
}

Failure ImapClient::DeleteById(const pop3::Account& account, std::string_view id) {
  std::uint32_t uidValidity = 0;
  std::uint32_t uid = 0;
  if (!ParseMessageId(id, uidValidity, uid)) return Failure::kNoIdentity;
  pop3::Deadline deadline(callBudget_);
  std::unique_ptr<Session> session;
  if (Failure failure = Session::Open(connector_, account, deadline, tlsHistory_, session); failure != Failure::kNone) {
    return failure;
  }
  const Capabilities& can = session->ServerCapabilities();
  const std::string uidText = std::to_string(uid);

  // Where the message can go, the mailbox opened for changes, and whether the message is there.
  std::vector<ListedMailbox> mailboxes;
  Validity validity;
  bool present = false;
  bool flaggedBefore = false;
  bool broken = false;
  const UntaggedSink sink = [&](const Response& response) {
    validity.Note(response);
    ListedMailbox mailbox;
    if (response.word == "LIST" && ParseList(response, mailbox)) mailboxes.push_back(mailbox);
    if (response.word != "FETCH") return;
    FetchData data;
    if (!ParseFetch(response, data)) {
      broken = true;
    } else if (data.uid == uid) {
      present = true;
      flaggedBefore = flaggedBefore || data.deleted;
    }
  };
  CommandText list(can.specialUse && can.listExtended ? "LIST \"\" \"*\" RETURN (SPECIAL-USE)" : "LIST \"\" \"*\"");
  std::string listTag;
  if (Failure failure = session->Send(list, listTag, sink); failure != Failure::kNone) return failure;
  Status listed;
  Status selected;
  Status fetched;
  if (Failure failure = RunTwo(*session, CommandText("SELECT INBOX"),
                               CommandText("UID FETCH " + uidText + " (UID FLAGS)"), sink, selected, fetched);
      failure != Failure::kNone) {
    return failure;
  }
  if (Failure failure = session->Await(listTag, sink, listed); failure != Failure::kNone) return failure;
  if (!selected.Ok()) return CommandFailure(*session, selected);
  if (!fetched.Ok()) return CommandFailure(*session, fetched);
  if (broken || !validity.known) return Failure::kProtocolError;
  if (validity.value != uidValidity || !present) {
    session->LogoutWithoutWaiting();
    return Failure::kMessageGone;
  }

  // Without the list it is not known whether a trash exists, and removing the message for good could
  // be what the user did not choose.
  if (!listed.Ok()) {
    session->LogoutWithoutWaiting();
    return CommandFailure(*session, listed);
  }
  const std::string trash = FindTrash(mailboxes);
  bool expunged = false;
  const UntaggedSink watch = [&](const Response& response) { expunged = expunged || IsExpungeNotice(response); };
  if (!trash.empty() && can.UidMove()) {
    Status moved;
    CommandText move("UID MOVE " + uidText + " ");
    move.AddString(trash);
    if (Failure failure = session->Run(move, watch, moved); failure != Failure::kNone) return failure;
    session->LogoutWithoutWaiting();
    if (moved.Ok() && expunged) return Failure::kNone;
    // Refused, the message stayed where it was.
    return session->RefusesToken(moved) ? Failure::kTokenRefused : Failure::kCommandRefused;
  }
  // Without UID EXPUNGE only a plain EXPUNGE could remove the message, and it would take every
  // other message flagged \Deleted with it: nothing is touched then.
  if (!can.UidExpunge()) {
    session->LogoutWithoutWaiting();
    return Failure::kCommandRefused;
  }
  if (!trash.empty()) {
    Status copied;
    CommandText copy("UID COPY " + uidText + " ");
    copy.AddString(trash);
    if (Failure failure = session->Run(copy, {}, copied); failure != Failure::kNone) return failure;
    if (!copied.Ok()) {
      session->LogoutWithoutWaiting();
      return CommandFailure(*session, copied);
    }
  }
  Status flagged;
  Status removed;
  if (Failure failure = RunTwo(*session, CommandText("UID STORE " + uidText + " +FLAGS.SILENT (\\Deleted)"),
                               CommandText("UID EXPUNGE " + uidText), watch, flagged, removed);
      failure != Failure::kNone) {
    return failure;
  }
  if (flagged.Ok() && removed.Ok() && expunged) {
    session->LogoutWithoutWaiting();
    return Failure::kNone;
  }
  // The server did not remove it: take back the flag it did not have.
  if (!flaggedBefore) {
    Status restored;
    session->Run(CommandText("UID STORE " + uidText + " -FLAGS.SILENT (\\Deleted)"), {}, restored);
  }
  session->LogoutWithoutWaiting();
  // Nothing was removed: a token refused at either command is the token's failure.
  if (!expunged && (session->RefusesToken(flagged) || session->RefusesToken(removed))) return Failure::kTokenRefused;
  return removed.Ok() ? Failure::kCommandRefused : CommandFailure(*session, removed);
}

}  // namespace imap
