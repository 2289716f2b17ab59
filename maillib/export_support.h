// What the exports of postwren.func share (exports.cpp with a host, a user and a password;
// login_exports.cpp with a MailLogin): the account of a call, a client of its protocol with the
// library's memory of the accounts, and the work of a check and of the calls by identity, which
// write their results and reasons to the caller's buffers.
#pragma once

#include <winsock2.h>

#include <exception>
#include <new>

#include "account_memory.h"
#include "guarded.h"
#include "imap_client.h"
#include "mail_client.h"
#include "protocol_choice.h"
#include "registry_tls_history.h"
#include "session.h"
#include "windows_connector.h"
#include "winsock_startup.h"

namespace mail_exports {

// What the library remembers about accounts between calls, for the life of the process. IMAP
// accounts have their own: their identities and lines are of another kind.
pop3::AccountMemory& Memory();
pop3::AccountMemory& ImapMemory();

// The account of one call and the protocol it speaks; `failure` is kBadSettings or kUnknownProtocol
// when there is none.
struct CallAccount {
  pop3::Account account;
  imap::ProtocolChoice choice;
  pop3::Failure failure = pop3::Failure::kNone;
};
CallAccount MakeAccount(const char* host, const char* user, const char* secret, int port, pop3::LoginMethod method);

// Runs `call` with a client of the account's protocol (both take the same calls) and Winsock started.
// An exception (only bad_alloc is expected) becomes a failure the export can name, and is reported as
// the export guard reports one.
template <typename Call>
pop3::Failure WithClient(const char* exportName, const imap::ProtocolChoice& choice, Call call) {
  try {
    maillib::WinsockStartup winsock;
    if (!winsock.Started()) return pop3::Failure::kUnreachable;
    maillib::WindowsConnector connector;
    maillib::RegistryTlsHistory tlsHistory;
    if (choice.protocol == imap::Protocol::kImap) {
      imap::ImapClient client(connector, ImapMemory(), pop3::kCallBudget, &tlsHistory);
      return call(client);
    }
    pop3::MailClient client(connector, Memory(), pop3::kCallBudget, &tlsHistory);
    return call(client);
  } catch (const std::bad_alloc&) {
    guarded::ReportCaught(exportName, "std::bad_alloc");
    return pop3::Failure::kOutOfMemory;
  } catch (const std::exception& caught) {
    guarded::ReportCaught(exportName, caught.what());
    return pop3::Failure::kInternal;
  } catch (...) {
    guarded::ReportCaught(exportName, "an exception of unknown type");
    return pop3::Failure::kInternal;
  }
}

// A check: on success `count` messages, their lines in `lines` and, with `ids`, their identities
// beside them in the same order; on failure one line naming the reason, and `ids` zeroed.
pop3::Failure RunCheck(const char* exportName, const CallAccount& call, char* lines, int linesSize, char* ids,
                       int idsSize, int& count);
// The readable text of the message with identity `id` into `text`, or the reason there.
pop3::Failure RunFetchById(const char* exportName, const CallAccount& call, const char* id, char* text, int textSize);
// Deletes the message with identity `id`; the reason into `reason` on failure.
pop3::Failure RunDeleteById(const char* exportName, const CallAccount& call, const char* id, char* reason,
                            int reasonSize);

// The result of a call by identity: 1, 0 when no message has the identity, -1 otherwise.
int ByIdentityResult(pop3::Failure failure);

}  // namespace mail_exports
