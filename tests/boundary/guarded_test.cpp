// The export guard: what an export returns and reports when its body throws.
#include "guarded.h"

#include <gtest/gtest.h>

#include <new>
#include <stdexcept>

namespace {

// The failure value -1 is on hand but must not be used: the body's 7 comes back, and the empty
// capture shows that nothing was reported.
TEST(Guarded, PassesTheResultThroughWhenNothingThrows) {
  testing::internal::CaptureStderr();
  EXPECT_EQ(Guarded("OnCreate", -1, [] { return 7; }), 7);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST(Guarded, ReturnsTheFailureValueAndNamesTheExportAndTheException) {
  struct Case {
    const char* name;
    void (*body)();
    const char* reported;
  };
  const Case cases[] = {
      {.name = "a standard exception",
       .body = [] { throw std::runtime_error("settings gone"); },
       .reported = "OnSave: caught settings gone\n"},
      {.name = "out of memory", .body = [] { throw std::bad_alloc(); }, .reported = "OnSave: caught std::bad_alloc\n"},
      {.name = "anything else", .body = [] { throw 42; }, .reported = "OnSave: caught an exception of unknown type\n"},
  };
  for (const Case& c : cases) {
    // Captured afresh for each case, so that one case's report can't run into the next one's
    // comparison.
    testing::internal::CaptureStderr();
    EXPECT_EQ(Guarded("OnSave", -1,
                      [&] {
                        // Each body throws before the return is reached; the return gives the
                        // lambda an int result like the failure value.
                        c.body();
                        return 1;
                      }),
              -1)
        << c.name;
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.reported) << c.name;
  }
}

// Both calls write into one capture: the quiet one adds nothing, and the throwing one counts its
// run before it throws, so two runs leave a single report.
TEST(Guarded, AnExportWithoutAResultRunsItsBodyOnce) {
  int runs = 0;
  testing::internal::CaptureStderr();
  Guarded("OnDestroy", [&] { ++runs; });
  Guarded("OnDestroy", [&] {
    ++runs;
    throw std::logic_error("late");
  });
  EXPECT_EQ(runs, 2);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "OnDestroy: caught late\n");
}

}  // namespace
