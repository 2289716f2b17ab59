// The IDLE dialogue of one watched connection (INBOX already examined), as a machine without I/O:
// it is told what the server said and what time it is, and answers with what to send and what
// happened. The hub feeds it; the tests and the fuzz target feed it bytes of their own.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

#include "failure.h"
#include "response.h"

namespace imap {

struct IdleTiming {
  // DONE and IDLE again this often: servers end IDLE after 30 minutes, and a NAT box may forget a
  // connection that stays silent much longer than this.
  std::chrono::milliseconds renewal = std::chrono::minutes(9);
  // How long the server may take to answer IDLE with "+" and DONE with its tagged OK.
  std::chrono::milliseconds answerDeadline = std::chrono::seconds(30);
};

// What one step asks of the connection.
struct IdleStep {
  enum class End { kNone, kDead, kNotAvailable };
  std::string send;      // bytes to write now
  bool changed = false;  // the mailbox changed (mail came, was read, deleted or moved)
  bool began = false;    // IDLE runs: the first "+" of this connection came
  End end = End::kNone;
  // kDead: why (kTokenRefused: a connection logged in with a token that the server ended because the
  // token expired; a reconnect with the same token is no use)
  pop3::Failure failure = pop3::Failure::kNone;
  std::string reason;  // kNotAvailable: why, one line
};

// Untagged responses that say the mailbox changed.
bool MarksChange(const Response& response);

class IdleProtocol {
 public:
  using Clock = std::chrono::steady_clock;
  // `tokenLogin`: the connection logged in with a bearer token, so a goodbye or a NO that says the
  // token expired ends it as refused (kTokenRefused), not as a connection lost.
  explicit IdleProtocol(const IdleTiming& timing, bool tokenLogin = false) : timing_(timing), tokenLogin_(tokenLogin) {}

  // IDLE, sent first thing.
  IdleStep Start(Clock::time_point now);
  IdleStep OnResponse(const Response& response, Clock::time_point now);
  // Whatever timer is due at `now` (renewal, an unanswered IDLE or DONE).
  IdleStep OnTime(Clock::time_point now);
  // DONE and IDLE again at once, so that a connection that died unnoticed (during sleep) shows
  // within the answer deadline; nothing while IDLE is not running.
  IdleStep RenewNow(Clock::time_point now);
  // When OnTime has something to do next.
  Clock::time_point NextTimer() const { return timer_; }
  bool Idling() const { return state_ == State::kIdling; }

 private:
  enum class State { kStarting, kIdling, kEnding, kEnded };
  IdleStep SendIdle(Clock::time_point now);
  IdleStep SendDone(Clock::time_point now);
  IdleStep End(IdleStep step, IdleStep::End end, pop3::Failure failure, std::string reason = {});
  bool SaysTokenExpired(const Response& response) const;

  IdleTiming timing_;
  bool tokenLogin_ = false;
  State state_ = State::kEnded;
  Clock::time_point timer_ = Clock::time_point::max();
  std::string tag_;
  std::uint32_t nextTag_ = 1;
  bool began_ = false;
};

}  // namespace imap
