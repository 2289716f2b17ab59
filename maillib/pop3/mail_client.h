// The three things the docklet asks of a mail server: check the mailbox, fetch one message for
// reading, delete one message. Each call opens its own session, so calls from several threads may
// run at once; what they share is the AccountMemory.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "account_memory.h"
#include "failure.h"
#include "session.h"
#include "stream.h"

namespace pop3 {

struct CheckResult {
  std::uint32_t count = 0;         // messages in the mailbox
  std::vector<std::string> lines;  // display lines of messages 1, 2, ... as many as fit the budget
  std::vector<std::string> ids;    // the identity text of each of `lines` ("" where there is none)
};

struct FetchResult {
  std::string text;  // readable text in the system code page, CRLF line ends
  bool cut = false;  // only the start of a huge message was downloaded
};

// Makes the readable text of a downloaded message, `cut` when only its start came; an empty text for
// a message that has one is a failed conversion (kInternal), not a success.
Failure MakeFetchResult(const std::string& raw, bool cut, FetchResult& result);

// How much of a message GetMail downloads at most: the caller shows 32000 bytes of text.
constexpr std::size_t kFetchLimitBytes = 256 * 1024;
// How long one call may take in all (each read and write also has its own timeout).
constexpr std::chrono::seconds kCallBudget{300};

class MailClient {
 public:
  // With a `tlsHistory`, no server that secured a session before is logged into without TLS.
  MailClient(Connector& connector, AccountMemory& memory, std::chrono::steady_clock::duration callBudget = kCallBudget,
             TlsHistory* tlsHistory = nullptr)
      : connector_(connector), memory_(memory), callBudget_(callBudget), tlsHistory_(tlsHistory) {}

  // Counts the messages and makes display lines for as many as fit in `lineBudget` bytes, each line
  // counted with its terminator. Headers are downloaded only for messages not seen before.
  Failure Check(const Account& account, std::size_t lineBudget, CheckResult& result);
  // Message `number` as the last check of this account listed it.
  Failure Fetch(const Account& account, std::uint32_t number, FetchResult& result);
  // Deletes message `number` as the last check listed it, once it is sure that message is still
  // there; deletes nothing otherwise.
  Failure Delete(const Account& account, std::uint32_t number);

  // The message whose identity text (CheckResult::ids) is `id`, looked for afresh on the server and
  // taken only when exactly one message has it: kMessageGone when none has, kMessageNotUnique when
  // several have, kNoIdentity for a text no check hands out. Delete deletes nothing in those cases
  // and succeeds only once the server confirmed the QUIT that carries the deletion out.
  Failure FetchById(const Account& account, std::string_view id, FetchResult& result);
  Failure DeleteById(const Account& account, std::string_view id);

 private:
  Failure CheckOnce(const Account& account, std::size_t lineBudget, bool mayAbandon, const Deadline& deadline,
                    CheckResult& result, bool& retry);
  // Opens a session, finds the message the last check listed as `listedNumber` and sends `verb`
  // ("RETR " or "DELE ") with its current number.
  Failure CommandOnListedMessage(const Account& account, const MessageIdentity& identity, std::uint32_t listedNumber,
                                 const char* verb, const Deadline& deadline, std::unique_ptr<Session>& session,
                                 StatusLine& status);
  // Opens a session and sends `verb` with the current number of the only message named by `id`; a refusal
  // of the command is kCommandRefused.
  Failure CommandOnIdentifiedMessage(const Account& account, std::string_view id, const char* verb,
                                     const Deadline& deadline, std::unique_ptr<Session>& session);

  Connector& connector_;
  AccountMemory& memory_;
  std::chrono::steady_clock::duration callBudget_;
  TlsHistory* tlsHistory_;
};

}  // namespace pop3
