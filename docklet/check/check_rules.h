// The decisions of a check, as plain code: how one account's answer changes the account, and what a
// finished check does next. The user-interface thread carries them out (check_cycle.h).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "settings.h"

// What the mail library answers when it could not check the account.
constexpr int32_t kNoAnswer = -1;

// Stores an answer in the account: the count and the display lines. A failed check (kNoAnswer)
// leaves the account as it was, so a network failure reads neither as an empty mailbox nor, once the
// server is back, as new mail. `ids` (null when the mail library names no messages) holds one
// NUL-terminated identity per line; they are stored beside the lines. The account remembers whether
// this check failed. Returns true when the count rose.
bool ApplyAccountAnswer(MailAccount& account, int32_t result, const char* lines, std::size_t linesSize,
                        const char* ids = nullptr, std::size_t idsSize = 0);

struct CheckConclusion {
  bool startAnimation = false;   // restart the strip from frame 0 and (re)start the animation timer
  bool attention = false;        // ask the dock for its attention animation
  std::string newMailLabel;      // set when new mail arrived (empty otherwise)
  bool stopAnimation = false;    // total 0: kill the animation timer
  bool paintFirstFrame = false;  // total 0 with the animation on: frame 0 again
  bool paintStatic = false;      // animation off: the static picture for the total
  std::string finalLabel;
  bool operator==(const CheckConclusion&) const = default;
};

// The names of the accounts whose last check failed, in the accounts' order (those whose sign-in is
// needed are named apart).
std::vector<std::string> FailedAccountNames(const std::vector<MailAccount>& accounts);
// The names of the signed-in accounts whose provider refused the sign-in, in the accounts' order.
std::vector<std::string> SignInNeededNames(const std::vector<MailAccount>& accounts);

// What a finished check does after the refresh question (which only the caller can ask).
// `failedAccounts` are the names of accounts that could not be checked, `signInNeededAccounts` those
// that must sign in again; the final label names them: "... (sign-in needed: A) (failed: B, C)".
CheckConclusion ConcludeCheck(int32_t total, bool newMailArrived, const DockletSettings& settings,
                              const LabelSet& labels, const std::vector<std::string>& failedAccounts,
                              const std::vector<std::string>& signInNeededAccounts = {});
