#include "header_fetch.h"

#include "pipeline.h"

namespace pop3 {
namespace {

constexpr std::size_t kTopAnswerLimit = 16 * 1024 * 1024;
constexpr std::size_t kRetrAnswerLimit = static_cast<std::size_t>(1) << 31;
constexpr int kMostRefusalsInARow = 3;

// Collects header lines up to the blank line that ends them.
class HeaderCollector {
 public:
  // Returns true once the blank line has been seen.
  bool Add(std::string_view line) {
    if (ended_) return true;
    if (line.empty()) {
      ended_ = true;
      return true;
    }
    if (block_.size() + line.size() + 2 <= kHeaderBlockKeep) {
      block_.append(line.data(), line.size());
      block_ += "\r\n";
    }
    return false;
  }
  bool Ended() const { return ended_; }
  const HeaderBlock& Block() const { return block_; }

 private:
  HeaderBlock block_;
  bool ended_ = false;
};

std::string NumberedCommand(const char* verb, std::uint32_t number, const char* suffix = "") {
  return std::string(verb) + " " + std::to_string(number) + suffix;
}

// Fetches with TOP n 0 from `first` on; stops at the first refusal and reports where.
Failure FetchWithTop(Session& session, const std::vector<std::uint32_t>& numbers, std::size_t first,
                     const HeaderSink& sink, std::size_t& refusedAt, bool& sinkDone) {
  refusedAt = numbers.size();
  bool refused = false;
  return RunCommands(
      session, numbers.size() - first, [&](std::size_t i) { return NumberedCommand("TOP", numbers[first + i], " 0"); },
      [&](std::size_t i, bool& stop) -> Failure {
        StatusLine status;
        if (Failure failure = session.ReadStatus(status); failure != Failure::kNone) return failure;
        if (!status.ok) {
          if (!refused) refusedAt = first + i;
          refused = true;
          stop = true;
          return Failure::kNone;
        }
        HeaderCollector collector;
        Failure failure = session.ReadLines(
            [&](std::string_view line, bool) {
              collector.Add(line);
              return Verdict::kMore;
            },
            kHeaderLineKeep, kTopAnswerLimit);
        if (failure != Failure::kNone) return failure;
        // Answers after a refusal are dropped: RETR fetches those in order.
        if (!refused && !sinkDone && !sink(first + i, collector.Block(), true)) {
          sinkDone = true;
          stop = true;
        }
        return Failure::kNone;
      });
}

Failure FetchWithRetr(Session& session, const std::vector<std::uint32_t>& numbers, std::size_t first, bool mayAbandon,
                      const HeaderSink& sink, HeaderFetchOutcome& outcome) {
  int refusedInARow = 0;
  for (std::size_t i = first; i < numbers.size(); ++i) {
    StatusLine status;
    if (Failure failure = session.Command(NumberedCommand("RETR", numbers[i]), status); failure != Failure::kNone) {
      return failure;
    }
    if (!status.ok) {
      // One unreadable message gets a line of its own; a run of them means the count was wrong.
      if (++refusedInARow >= kMostRefusalsInARow) return Failure::kCommandRefused;
      if (!sink(i, HeaderBlock(), false)) return Failure::kNone;
      continue;
    }
    refusedInARow = 0;
    HeaderCollector collector;
    std::size_t bodyBytes = 0;
    bool stopped = false;
    Failure failure = session.ReadLines(
        [&](std::string_view line, bool) {
          if (!collector.Ended()) {
            collector.Add(line);
            return Verdict::kMore;
          }
          bodyBytes += line.size() + 2;
          return mayAbandon && bodyBytes > kRetrDrainLimit ? Verdict::kStop : Verdict::kMore;
        },
        kHeaderLineKeep, kRetrAnswerLimit, &stopped);
    if (failure != Failure::kNone) return failure;
    bool more = sink(i, collector.Block(), true);
    if (stopped) {
      outcome.abandoned = more && i + 1 < numbers.size();
      return Failure::kNone;
    }
    if (!more) return Failure::kNone;
  }
  return Failure::kNone;
}

}  // namespace

Failure FetchHeaders(Session& session, const std::vector<std::uint32_t>& numbers, bool mayAbandon,
                     const HeaderSink& sink, HeaderFetchOutcome& outcome) {
  outcome = HeaderFetchOutcome{};
  if (numbers.empty()) return Failure::kNone;
  std::size_t retrFrom = 0;
  const Capabilities& capabilities = session.ServerCapabilities();
  // A server that lists its capabilities without TOP has none; one that lists none may still have it.
  if (!capabilities.known || capabilities.top) {
    bool sinkDone = false;
    if (Failure failure = FetchWithTop(session, numbers, 0, sink, retrFrom, sinkDone); failure != Failure::kNone) {
      return failure;
    }
    if (sinkDone || retrFrom == numbers.size()) return Failure::kNone;
  }
  return FetchWithRetr(session, numbers, retrFrom, mayAbandon, sink, outcome);
}

}  // namespace pop3
