/*
 * Prints census rows as a text table and judges whether the figures in them kept growing.
 * PrintTableHeader goes before the first PrintRow; the two spell out the same column widths
 * separately, so a changed width has to change in both. JudgeFlatness prints nothing itself: it
 * takes the collected rows and returns a verdict with one text line per figure for the caller to
 * show.
 */
#include "figures_table.h"

#include <algorithm>
#include <cstdio>
#include <functional>

namespace soak {

void PrintTableHeader() {
  std::printf("| %6s | %8s | %7s | %11s | %7s | %7s | %13s | %11s | %11s |\n", "checks", "time", "handles",
              "GDI objects", "threads", "windows", "private bytes", "committed", "heap in use");
  std::printf(
      "|-------:|---------:|--------:|------------:|--------:|--------:|--------------:|------------:|------------:|"
      "\n");
}

void PrintRow(const CensusRow& row) {
  char time[16];
  // Minutes are not carried into hours and fractions of a second are cut off: 3725.9 seconds print
  // as 62:05.
  std::snprintf(time, sizeof time, "%d:%02d", static_cast<int>(row.seconds) / 60, static_cast<int>(row.seconds) % 60);
  const ProcessFigures& f = row.figures;
  std::printf("| %6d | %8s | %7d | %11d | %7d | %7d | %13llu | %11llu | %11llu |\n", row.checks, time, f.handles,
              f.gdiObjects, f.threads, f.windows, static_cast<unsigned long long>(f.privateBytes),
              static_cast<unsigned long long>(f.committedBytes), static_cast<unsigned long long>(f.heapBytesInUse));
  // Flushed per row so that redirected output can be followed during a long run.
  std::fflush(stdout);
}

Flatness JudgeFlatness(const std::vector<CensusRow>& rows, int warmUpChecks, bool judgePrivateBytes,
                       const Noise& noise) {
  Flatness result;
  auto from = std::find_if(rows.begin(), rows.end(), [&](const CensusRow& r) { return r.checks >= warmUpChecks; });
  // The starting row is not the baseline when there are others. With rows at 0, 200 and 400 checks
  // and a warm-up of 1000, no row qualifies, so judging starts at 200.
  if (rows.size() > 1 && (from == rows.end() || from == rows.begin())) from = rows.begin() + 1;
  if (from == rows.end() || rows.end() - from < 2) {
    result.lines.push_back("too few rows after the warm-up to judge");
    return result;
  }
  const struct {
    const char* name;
    std::function<double(const ProcessFigures&)> value;
    double noise;
    bool judged = true;
  } kFigures[] = {
      {"handles", [](const ProcessFigures& f) { return f.handles; }, static_cast<double>(noise.handles)},
      {"GDI objects", [](const ProcessFigures& f) { return f.gdiObjects; }, static_cast<double>(noise.gdiObjects)},
      {"threads", [](const ProcessFigures& f) { return f.threads; }, static_cast<double>(noise.threads)},
      {"windows", [](const ProcessFigures& f) { return f.windows; }, static_cast<double>(noise.windows)},
      {"private bytes", [](const ProcessFigures& f) { return static_cast<double>(f.privateBytes); }, noise.privateBytes,
       judgePrivateBytes},
      {"committed", [](const ProcessFigures& f) { return static_cast<double>(f.committedBytes); },
       noise.committedBytes},
      {"heap in use", [](const ProcessFigures& f) { return static_cast<double>(f.heapBytesInUse); },
       noise.heapBytesInUse},
  };
  for (const auto& figure : kFigures) {
    const double first = figure.value(from->figures);
    double low = first, high = first;
    for (auto row = from; row != rows.end(); ++row) {
      low = std::min(low, figure.value(row->figures));
      high = std::max(high, figure.value(row->figures));
    }
    const double last = figure.value(rows.back().figures);
    // Only the rise above the first judged row counts: a drop passes, while a peak fails even if
    // the last row is back down. With handles starting at 100 and noise 6, a high of 106 is flat
    // and 107 is GROWS.
    const bool flat = high - first <= figure.noise;
    // A figure that is not judged still gets its line but cannot clear the flag.
    if (figure.judged) result.flat = result.flat && flat;
    char line[240];
    std::snprintf(line, sizeof line,
                  "%-13s %s: from check %d on %.0f .. %.0f, last %+.0f against check %d (noise %.0f)%s", figure.name,
                  flat ? "flat" : "GROWS", from->checks, low, high, last - first, from->checks, figure.noise,
                  figure.judged ? "" : ", not judged: here it counts resident anonymous pages, see committed");
    result.lines.push_back(line);
  }
  return result;
}

}  // namespace soak
