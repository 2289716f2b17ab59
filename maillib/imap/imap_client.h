// The three things the docklet asks of a mail server, for an IMAP account: the unseen messages of
// INBOX (opened read-only, nothing marked read), one message's text (BODY.PEEK), and the deletion of
// one message (moved to the trash mailbox when there is one). A message's identity is
// "<UIDVALIDITY>.<UID>": it names the same message for as long as the server keeps it, and nothing
// else ever after.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "account_memory.h"
#include "failure.h"
#include "mail_client.h"
#include "session.h"
#include "stream.h"
#include "tls_history.h"

namespace imap {

class ImapClient {
 public:
  // `memory` is the IMAP accounts' own: identities and lines are of another form than POP3's. With a
  // `tlsHistory`, no server that secured a session before is logged into without TLS.
  ImapClient(pop3::Connector& connector, pop3::AccountMemory& memory,
             std::chrono::steady_clock::duration callBudget = pop3::kCallBudget, pop3::TlsHistory* tlsHistory = nullptr)
      : connector_(connector), memory_(memory), callBudget_(callBudget), tlsHistory_(tlsHistory) {}

  // Counts the unseen messages of INBOX and makes display lines, oldest first, for as many as fit in
  // `lineBudget` bytes (each counted with its terminator), each with its identity. Headers are fetched
  // only for messages not seen before under the same UIDVALIDITY.
  pop3::Failure Check(const pop3::Account& account, std::size_t lineBudget, pop3::CheckResult& result);
  // The message line `number` of the last check showed; kNotChecked when no check listed it.
  pop3::Failure Fetch(const pop3::Account& account, std::uint32_t number, pop3::FetchResult& result);
  // Deletes the message line `number` of the last check showed, once it is sure that message is
  // still there; deletes nothing otherwise.
  pop3::Failure Delete(const pop3::Account& account, std::uint32_t number);
  // The same by identity: kMessageGone when no message has it (any more), kNoIdentity for a text no
  // check hands out.
  pop3::Failure FetchById(const pop3::Account& account, std::string_view id, pop3::FetchResult& result);
  pop3::Failure DeleteById(const pop3::Account& account, std::string_view id);

 private:
  pop3::Connector& connector_;
  pop3::AccountMemory& memory_;
  std::chrono::steady_clock::duration callBudget_;
  pop3::TlsHistory* tlsHistory_;
};

// "<uidvalidity>.<uid>" and back.
std::string MessageId(std::uint32_t uidValidity, std::uint32_t uid);
bool ParseMessageId(std::string_view id, std::uint32_t& uidValidity, std::uint32_t& uid);

}  // namespace imap
