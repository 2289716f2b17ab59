// The display lines of one check in the mailbox's order: which are known yet, which messages turned
// out to be gone meanwhile, and how many lines from the first on fit the caller's budget, so that
// fetching can stop as soon as no further line would fit.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace pop3 {

class LinePlan {
 public:
  LinePlan(std::size_t count, std::size_t budget);

  void Set(std::size_t index, std::string line);
  // The message is no longer there: it has no line, and takes no room.
  void Drop(std::size_t index);
  bool Known(std::size_t index) const { return states_[index] == State::kKnown; }
  bool Gone(std::size_t index) const { return states_[index] == State::kGone; }
  const std::string& Line(std::size_t index) const { return lines_[index]; }
  // No further line would fit.
  bool Full() const { return full_ || fitting_ == lines_.size(); }
  // The indexes of the lines that fit, and those lines.
  std::vector<std::size_t> Fitting() const;
  std::vector<std::string> FittingLines() const;
  void Advance();

 private:
  enum class State { kUnknown, kKnown, kGone };
  std::vector<std::string> lines_;
  std::vector<State> states_;
  std::size_t budget_;
  std::size_t used_ = 0;
  std::size_t fitting_ = 0;
  bool full_;
};

}  // namespace pop3
