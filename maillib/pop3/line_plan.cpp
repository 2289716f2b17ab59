/*
 * Tracks how many display lines, counted from the first, fit a byte budget. Lines may arrive in
 * any order, but an unknown slot holds back all those after it until it is set or dropped.
 */
#include "line_plan.h"

namespace pop3 {

LinePlan::LinePlan(std::size_t count, std::size_t budget)
    : lines_(count), states_(count, State::kUnknown), budget_(budget), full_(budget == 0) {}

void LinePlan::Set(std::size_t index, std::string line) {
  lines_[index] = std::move(line);
  states_[index] = State::kKnown;
  Advance();
}

void LinePlan::Drop(std::size_t index) {
  lines_[index].clear();
  states_[index] = State::kGone;
  Advance();
}

std::vector<std::size_t> LinePlan::Fitting() const {
  std::vector<std::size_t> fitting;
  for (std::size_t i = 0; i < fitting_; ++i) {
    if (states_[i] == State::kKnown) fitting.push_back(i);
  }
  return fitting;
}

std::vector<std::string> LinePlan::FittingLines() const {
  std::vector<std::string> lines;
  for (std::size_t i : Fitting()) lines.push_back(lines_[i]);
  return lines;
}

// With budget 10 and lines of 4, 3 and 1 characters, used_ goes to 5 and 9; the third would make
// 11, so the plan is full for good.
void LinePlan::Advance() {
  while (!full_ && fitting_ < lines_.size() && states_[fitting_] != State::kUnknown) {
    if (states_[fitting_] == State::kKnown) {
      std::size_t size = lines_[fitting_].size() + 1;
      if (used_ + size > budget_) {
        full_ = true;
        break;
      }
      used_ += size;
    }
    ++fitting_;
  }
}

}  // namespace pop3
