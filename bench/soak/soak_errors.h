// What went wrong during the run, by kind, with the first few details: the drivers' threads report
// here as well as the dock's.
#pragma once
#include <cstdio>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace soak {

class SoakErrors {
 public:
  void Add(const std::string& kind, const std::string& detail) {
    std::lock_guard<std::mutex> lock(lock_);
    if (++counts_[kind] > kDetailsPerKind) return;
    details_.push_back(kind + ": " + detail);
    std::printf("  error, %s\n", details_.back().c_str());
    std::fflush(stdout);
  }
  int Total() const {
    std::lock_guard<std::mutex> lock(lock_);
    int total = 0;
    for (const auto& [kind, count] : counts_) total += count;
    return total;
  }
  std::map<std::string, int> Counts() const {
    std::lock_guard<std::mutex> lock(lock_);
    return counts_;
  }
  std::vector<std::string> Details() const {
    std::lock_guard<std::mutex> lock(lock_);
    return details_;
  }

 private:
  static constexpr int kDetailsPerKind = 5;
  mutable std::mutex lock_;
  std::map<std::string, int> counts_;
  std::vector<std::string> details_;
};

}  // namespace soak
