#include "idle_protocol.h"

#include <utility>

#include "sasl_bearer.h"

namespace imap {

using pop3::Failure;

bool MarksChange(const Response& response) {
  if (response.kind != Response::Kind::kUntagged) return false;
  if (response.numbered) return response.word == "EXISTS" || response.word == "EXPUNGE" || response.word == "FETCH";
  return response.word == "VANISHED";
}

IdleStep IdleProtocol::End(IdleStep step, IdleStep::End end, Failure failure, std::string reason) {
  state_ = State::kEnded;
  timer_ = Clock::time_point::max();
  step.end = end;
  step.failure = failure;
  step.reason = std::move(reason);
  step.send.clear();
  return step;
}

bool IdleProtocol::SaysTokenExpired(const Response& response) const {
  return tokenLogin_ && sasl::SaysTokenExpired(response.code, response.text);
}

IdleStep IdleProtocol::SendIdle(Clock::time_point now) {
  tag_ = "I" + std::to_string(nextTag_++);
  state_ = State::kStarting;
  timer_ = now + timing_.answerDeadline;
  IdleStep step;
  step.send = tag_ + " IDLE\r\n";
  return step;
}

IdleStep IdleProtocol::SendDone(Clock::time_point now) {
  state_ = State::kEnding;
  timer_ = now + timing_.answerDeadline;
  IdleStep step;
  step.send = "DONE\r\n";
  return step;
}

IdleStep IdleProtocol::Start(Clock::time_point now) { return SendIdle(now); }

IdleStep IdleProtocol::OnResponse(const Response& response, Clock::time_point now) {
  IdleStep step;
  if (state_ == State::kEnded) return step;
  switch (response.kind) {
    case Response::Kind::kUntagged:
      if (response.word == "BYE") {
        return End(step, IdleStep::End::kDead,
                   SaysTokenExpired(response) ? Failure::kTokenRefused : Failure::kConnectionLost);
      }
      // Changes count whenever they come: before the "+", while idling, and between DONE and its OK.
      step.changed = MarksChange(response);
      return step;  // "* OK Still here" and the like only show that the connection lives
    case Response::Kind::kContinuation:
      if (state_ != State::kStarting) return End(step, IdleStep::End::kDead, Failure::kProtocolError);
      state_ = State::kIdling;
      timer_ = now + timing_.renewal;
      step.began = !began_;
      began_ = true;
      return step;
    case Response::Kind::kTagged:
      break;
  }
  if (response.tag != tag_) return End(step, IdleStep::End::kDead, Failure::kProtocolError);
  const bool ok = response.word == "OK";
  // A session whose token ran out may answer NO instead of ending at once: refused, whenever it comes.
  if (!ok && SaysTokenExpired(response)) return End(step, IdleStep::End::kDead, Failure::kTokenRefused);
  if (state_ == State::kStarting) {
    // Refused outright, or "done" before it began: either way this server does not idle for us.
    return End(step, IdleStep::End::kNotAvailable, Failure::kNone,
               (ok ? "server ended IDLE before it began" : "server refused IDLE") +
                   (response.text.empty() ? std::string() : ": " + response.text));
  }
  if (!ok) return End(step, IdleStep::End::kDead, Failure::kCommandRefused);
  // DONE answered, or the server ended IDLE by itself: start again.
  IdleStep again = SendIdle(now);
  again.changed = step.changed;
  return again;
}

IdleStep IdleProtocol::OnTime(Clock::time_point now) {
  IdleStep step;
  if (state_ == State::kEnded || now < timer_) return step;
  if (state_ == State::kIdling) return SendDone(now);
  return End(step, IdleStep::End::kDead, Failure::kTimedOut);
}

IdleStep IdleProtocol::RenewNow(Clock::time_point now) {
  if (state_ != State::kIdling) return IdleStep{};
  return SendDone(now);
}

}  // namespace imap
