// The worker thread's side of one check, as plain code: the Windows session (check_session.*) runs it
// on its thread with the mail library's CheckMail, and the native tests run the same loop under
// ThreadSanitizer with a scripted mail call.
#pragma once
#include <cstdint>
#include <functional>

#include "check_exchange.h"

// One mail call: fills `lines` (`linesSize` bytes) and, when `idsSize` is not 0, `ids` with the lines'
// identities; returns the message count, or kNoAnswer.
using MailCall =
    std::function<int32_t(const AccountQuery& query, char* lines, int32_t linesSize, char* ids, int32_t idsSize)>;
// The same, for a worker whose calls also bring back a signed-in account's tokens (`token`).
using TokenMailCall = std::function<int32_t(const AccountQuery& query, char* lines, int32_t linesSize, char* ids,
                                            int32_t idsSize, TokenReturn& token)>;
// Wakes the user-interface thread; false when the wake-up could not be sent.
using Announce = std::function<bool()>;

// Asks `check` for each query, in order, until the instance lets go, and queues each answer followed
// by the end, announcing each. When an announcement fails, the accounts not yet asked are not asked:
// the end is queued at once (the user-interface thread then finds the check over without a wake-up).
// Nothing throws out of it: an exception inside ends the check there, as a failed announcement does.
void RunChecks(CheckExchange& exchange, const TokenMailCall& check, const Announce& announce, int32_t linesSize,
               int32_t idsSize);
void RunChecks(CheckExchange& exchange, const MailCall& check, const Announce& announce, int32_t linesSize,
               int32_t idsSize);
