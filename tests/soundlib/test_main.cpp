#include <windows.h>

#include <gtest/gtest.h>

#include <stdio.h>

#include "sound_test_paths.h"

namespace {

// A crash on any thread (a player thread left in an unloaded module, say) must fail the run: under
// Wine the automatic debugger ends a crashed process with exit code 0.
LONG WINAPI FailOnCrash(EXCEPTION_POINTERS* exception) {
  fprintf(stderr, "crash: exception 0x%08lx at %p on thread %lu\n", exception->ExceptionRecord->ExceptionCode,
          exception->ExceptionRecord->ExceptionAddress, GetCurrentThreadId());
  fflush(stderr);
  TerminateProcess(GetCurrentProcess(), 3);
  return EXCEPTION_EXECUTE_HANDLER;
}

}  // namespace

int main(int argc, char** argv) {
  SetUnhandledExceptionFilter(FailOnCrash);
  testing::InitGoogleTest(&argc, argv);
  if (!ParsePaths(argc, argv)) {
    fprintf(stderr, "usage: soundlib_tests --work-dir=DIR [--mp3=FILE]\n");
    return 2;
  }
  return RUN_ALL_TESTS();
}
