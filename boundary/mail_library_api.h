// Exports of the mail library postwren.func. The docklet and the library both include this header.
#pragma once

extern "C" {
// Returns the number of messages in the mailbox and fills `lines` with one NUL-terminated display line
// per message (message 1 first, as many whole lines as fit). Returns -1 when the mailbox could not be
// checked; `lines` then holds one line naming the reason.
int __stdcall CheckMail(const char* host, const char* user, const char* password, int port, char* lines,
                        int linesSize);
// Fills `text` with a readable text of message `number` (counted from 1 in CheckMail's order).
// Returns 1 on success, anything else on failure.
int __stdcall GetMail(const char* host, const char* user, const char* password, int port, int number,
                      char* text, int textSize);
// Deletes message `number` on the server. Returns 1 when the server deleted it.
int __stdcall DeleteMail(const char* host, const char* user, const char* password, int port, int number);
}

namespace mail_library_api {
using CheckMailFn = decltype(&CheckMail);
using GetMailFn = decltype(&GetMail);
using DeleteMailFn = decltype(&DeleteMail);
constexpr const char kFileName[] = "postwren.func";
constexpr int kListBufferSize = 32000;
constexpr int kTextBufferSize = 32000;
}  // namespace mail_library_api
