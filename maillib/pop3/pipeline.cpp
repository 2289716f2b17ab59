#include "pipeline.h"

#include <deque>

namespace pop3 {

Failure RunCommands(Session& session, std::size_t count, const std::function<std::string(std::size_t)>& command,
                    const std::function<Failure(std::size_t, bool& stop)>& readAnswer) {
  const bool pipelining = session.Pipelining();
  std::deque<std::size_t> sizes;  // of the commands on their way, oldest first
  std::size_t outstandingBytes = 0;
  std::size_t sent = 0;
  std::size_t answered = 0;
  bool stop = false;
  std::string batch;
  while (answered < count) {
    // Refill only when a quarter of the window is free, so that each write carries many commands.
    bool refill = sizes.empty() || (pipelining && outstandingBytes <= kPipelineWindowBytes * 3 / 4);
    if (!stop && sent < count && refill) {
      batch.clear();
      while (sent < count && (sizes.empty() || (pipelining && outstandingBytes < kPipelineWindowBytes))) {
        std::size_t before = batch.size();
        batch += command(sent);
        batch += "\r\n";
        std::size_t size = batch.size() - before;
        sizes.push_back(size);
        outstandingBytes += size;
        ++sent;
        if (!pipelining) break;
      }
      if (Failure failure = session.Send(batch); failure != Failure::kNone) return failure;
    }
    if (sizes.empty()) break;  // stopped with nothing left to read
    if (Failure failure = readAnswer(answered, stop); failure != Failure::kNone) return failure;
    outstandingBytes -= sizes.front();
    sizes.pop_front();
    ++answered;
    if (!session.Usable() && !sizes.empty()) return Failure::kInternal;
  }
  return Failure::kNone;
}

}  // namespace pop3
