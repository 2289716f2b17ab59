// Exports of the mail library postwren.func. The docklet and the library both include this header.
#pragma once

extern "C" {
// Returns the number of messages in the mailbox and fills `lines` with one NUL-terminated display line
// per message (message 1 first, as many whole lines as fit). Returns -1 when the mailbox could not be
// checked; `lines` then holds one line naming the reason.
int __stdcall CheckMail(const char* host, const char* user, const char* password, int port, char* lines, int linesSize);
// Fills `text` with a readable text of message `number` (counted from 1 in CheckMail's order).
// Returns 1 on success, anything else on failure.
int __stdcall GetMail(const char* host, const char* user, const char* password, int port, int number, char* text,
                      int textSize);
// Deletes message `number` on the server. Returns 1 when the server deleted it.
int __stdcall DeleteMail(const char* host, const char* user, const char* password, int port, int number);

// The same check as CheckMail, and `ids` receives one NUL-terminated identity per display line written to
// `lines` (same order; POP3: the UIDL, or a digest of the headers where the server has no UIDL). Identities
// are opaque, at most kMaxIdLength characters. When `ids` is too small, the later lines get no identity
// (the docklet then can neither fetch nor delete them); so does a line whose message the server does not
// name uniquely (an empty identity, "" back to back). Returns what CheckMail returns; on -1 `ids` is zeroed.
int __stdcall CheckMailIds(const char* host, const char* user, const char* password, int port, char* lines,
                           int linesSize, char* ids, int idsSize);
// Fills `text` with a readable text of the message with identity `id`, found on the server afresh.
// Returns 1 on success; 0 when no message on the server has that identity; -1 on any other failure (among
// them: several messages have that identity, or `id` is empty or no identity CheckMailIds hands out).
// On failure `text` holds one line naming the reason.
int __stdcall GetMailById(const char* host, const char* user, const char* password, int port, const char* id,
                          char* text, int textSize);
// Deletes the message with identity `id`, verified on the server first: only when exactly one message has
// it; nothing else is ever deleted. Returns 1 once the server confirmed the deletion (its answer to QUIT);
// 0 when no message has that identity (nothing was deleted); -1 on any other failure, as for GetMailById
// (nothing was deleted unless the server lost its answer to QUIT). On failure `reason` holds one line
// naming the reason ("message no longer on server" with 0).
int __stdcall DeleteMailById(const char* host, const char* user, const char* password, int port, const char* id,
                             char* reason, int reasonSize);

// Push: watching an IMAP INBOX with IDLE. Optional for the docklet (an older library lacks them: then
// the minute check is all there is); looked up by name like the others.
//
// Starts watching the INBOX of an IMAP account with IDLE. Returns a watch number > 0, or 0 when the
// account can't be watched (not an IMAP account by scheme/port, or bad settings). The strings are copied.
// The library connects and logs in in the background (the same TLS, certificate, TLS-memory and login
// rules as CheckMail) and posts `message` to `window` (an HWND, passed as void*) with
// wParam = the watch number and lParam = one of:
//   1 (kWatchChanged): the mailbox changed (mail arrived, was read, deleted or moved); a burst of changes
//     posts once, about 300 ms after its first. Also posted when a watch that was pushing before starts
//     pushing again after a reconnect, since mail may have come while it was away.
//   2 (kWatchStatusChanged): WatchStatus now says something else (its number; the reason line alone
//     changing is not posted).
// Posting is the only thing the library ever does towards the caller (never a callback). Nothing is
// fetched and nothing is marked read; each watch holds one connection of its own.
int __stdcall WatchMail(const char* host, const char* user, const char* password, int port, void* window,
                        unsigned int message);
// Ends the watch; returns at once. Its connection (or connect in progress) is closed within a second, and
// when no watch is left, the library's watch threads end. Unknown numbers are ignored.
void __stdcall StopWatch(int watch);
// Reconnects at once a watch that is dead, waiting to reconnect, or stopped by a refused login (resume from
// sleep, network back, a check by hand); a connect under way that then fails is tried again at once. A
// watch that is pushing keeps its connection, which is asked to prove itself at once (DONE and IDLE
// again), so that one that died unnoticed during sleep is found dead within 30 s and reconnected, rather
// than at the next renewal.
void __stdcall RenewWatch(int watch);
// 1: pushing (IDLE runs); 0: connecting, or waiting to reconnect; -1: not available (the server has no IDLE,
// or answered IDLE with NO/BAD; the watch stays idle, nothing more comes: the minute check is all there is);
// -2: login refused (no more tries until RenewWatch); -3: no such watch. `reason` (may be null) receives
// one line: for -1/-2 why, for 0 the last failure if any (empty otherwise).
int __stdcall WatchStatus(int watch, char* reason, int reasonSize);
}

namespace mail_library_api {
using CheckMailFn = decltype(&CheckMail);
using GetMailFn = decltype(&GetMail);
using DeleteMailFn = decltype(&DeleteMail);
using CheckMailIdsFn = decltype(&CheckMailIds);
using GetMailByIdFn = decltype(&GetMailById);
using DeleteMailByIdFn = decltype(&DeleteMailById);
using WatchMailFn = decltype(&WatchMail);
using StopWatchFn = decltype(&StopWatch);
using RenewWatchFn = decltype(&RenewWatch);
using WatchStatusFn = decltype(&WatchStatus);
// lParam of a watch's posts.
constexpr long kWatchChanged = 1;
constexpr long kWatchStatusChanged = 2;
// What WatchStatus returns.
constexpr int kWatchPushing = 1;
constexpr int kWatchConnecting = 0;
constexpr int kWatchNotAvailable = -1;
constexpr int kWatchLoginRefused = -2;
constexpr int kWatchUnknown = -3;
constexpr const char kFileName[] = "postwren.func";
constexpr int kListBufferSize = 32000;
constexpr int kTextBufferSize = 32000;
constexpr int kMaxIdLength = 70;
constexpr int kIdBufferSize = 64 * 1024;
constexpr int kReasonBufferSize = 512;
}  // namespace mail_library_api

// Logins named by a record: a password, or an OAuth 2.0 access token. Optional for the docklet (an older
// library lacks them); looked up by name like the others.
extern "C" {
// One login. `size` is sizeof(MailLogin) as the caller knows it: later versions add fields at the end
// only, and the library reads no field beyond `size` (a size below this version's is bad settings).
struct MailLogin {
  int size;
  const char* host;  // as for CheckMail, a scheme in front included
  const char* user;
  const char* secret;  // the password, or the access token (printable ASCII)
  int port;
  int method;  // kLoginPassword or kLoginBearerToken
};
// With kLoginBearerToken the token is sent only inside TLS (a server that offers none fails before
// anything of it is sent: "sign-in needs a secure connection"), by SASL OAUTHBEARER where the server
// offers it, else XOAUTH2 ("server offers no sign-in with a token" when it offers neither; a password
// login is never tried instead). When the server refuses the token (expired, revoked, not for mail),
// the calls return kLoginRefused (-2) with the reason ("sign-in refused", "sign-in does not cover
// mail"): a fresh access token may be let in, so the caller refreshes it once and calls again. Every
// other failure reads as in the calls below. The library keeps no copy of the secret: what it copied is
// wiped when the call returns.
//
// CheckMailIds for `login`; -2 as above (`lines` then holds the reason and `ids` is zeroed).
int __stdcall CheckMailAs(const MailLogin* login, char* lines, int linesSize, char* ids, int idsSize);
// GetMailById for `login`; -2 as above (`text` then holds the reason).
int __stdcall GetMailAs(const MailLogin* login, const char* id, char* text, int textSize);
// DeleteMailById for `login`; -2 as above (`reason` then holds it; nothing was deleted).
int __stdcall DeleteMailAs(const MailLogin* login, const char* id, char* reason, int reasonSize);

// Watches of a login record. Optional for the docklet apart from the login calls above (a library may
// have those and not these: signed-in accounts then get the minute check only).
//
// WatchMail for `login`: the same rules for the record as CheckMailAs (size, method, a token only
// inside TLS, by SASL OAUTHBEARER or XOAUTH2), the same numbers, posts, StopWatch, RenewWatch and
// WatchStatus. The library keeps a copy of the secret for the watch's reconnects and wipes it when the
// watch ends. When the server refuses the token at a connect, or ends a session because the token
// expired (a BYE, or a NO to IDLE, that says so), the watch stops with WatchStatus -2
// (kWatchLoginRefused) and the reason "sign-in refused" ("sign-in does not cover mail" for a token
// without the scope): no more tries with that token. A server that takes no token login (no TLS, no
// bearer mechanism) leaves the watch at -1 (not available) with the reason. The token is needed only
// to log in: a pushing watch stays connected whatever becomes of it.
int __stdcall WatchMailAs(const MailLogin* login, void* window, unsigned int message);
// Replaces the secret (a refreshed access token, or a password) the watch logs in with from its next
// connect on; the old copy is wiped. A watch stopped by a refused login reconnects with it at once; a
// pushing one keeps its connection, one waiting to reconnect keeps its wait. A login refused with the
// secret this replaced, while its connect was under way, reconnects at once with the new one. Returns 1
// when taken; 0 for an unknown watch, or a secret its login can't carry (empty, line breaks; a token:
// anything but printable ASCII), and then nothing changed.
int __stdcall RenewWatchWith(int watch, const char* secret);
}

namespace mail_library_api {
using CheckMailAsFn = decltype(&CheckMailAs);
using GetMailAsFn = decltype(&GetMailAs);
using DeleteMailAsFn = decltype(&DeleteMailAs);
using WatchMailAsFn = decltype(&WatchMailAs);
using RenewWatchWithFn = decltype(&RenewWatchWith);
// MailLogin's method.
constexpr int kLoginPassword = 0;
constexpr int kLoginBearerToken = 1;
// What the login calls return when the server refused the token.
constexpr int kLoginRefused = -2;
}  // namespace mail_library_api
