// The census rows of a run (at the start and every few hundred checks), printed as a table, and
// whether they stayed flat after the warm-up.
#pragma once
#include <string>
#include <vector>

#include "process_figures.h"

namespace soak {

struct CensusRow {
  int checks = 0;
  double seconds = 0;  // since the first check ended
  ProcessFigures figures;
};

void PrintTableHeader();
void PrintRow(const CensusRow& row);

// Growth within these bounds is noise (a worker thread still on its way out, the heap's own
// bookkeeping); anything beyond is reported as growth.
struct Noise {
  int handles = 6;
  int gdiObjects = 6;
  int threads = 2;
  int windows = 0;
  double privateBytes = 1 << 20;
  double committedBytes = 1 << 20;
  double heapBytesInUse = 128 << 10;
};

struct Flatness {
  bool flat = true;
  std::vector<std::string> lines;  // one per figure: its range over the rows after the warm-up
};

// The rows from `warmUpChecks` on (or from the second row, when the run is shorter), figure by figure:
// the highest value may exceed the first of them by the noise at most. Private bytes are judged only
// where they are the commit charge (PrivateUsage): Wine's PagefileUsage is the resident anonymous
// memory, which also grows as committed pages are first touched and holds what the host's libraries
// allocate; there the committed pages stand in for it.
Flatness JudgeFlatness(const std::vector<CensusRow>& rows, int warmUpChecks, bool judgePrivateBytes,
                       const Noise& noise = {});

}  // namespace soak
