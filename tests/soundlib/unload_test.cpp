// FreeLibrary at any moment: the module goes once nothing of it runs, its player thread leaves, and
// load/unload cycles leave no handles or threads behind.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "alsa_capture.h"
#include "chimebox_module.h"
#include "module_threads.h"
#include "process_census.h"
#include "sound_test_paths.h"
#include "wave_file.h"

namespace {

std::string MakeWave(const char* name, int frames, unsigned seed, std::string* pcm = nullptr) {
  const std::string path = ScratchFile(name);
  const std::string bytes = WriteWaveFile(path, {22050, 1, 16}, frames, seed);
  if (pcm) *pcm = bytes;
  return path;
}

// Released while a sound plays once: that sound still plays to its end, then the module unmaps and
// its player thread is gone.
TEST(Unload, ReleasedWhilePlayingOnceFinishesTheSoundThenUnmaps) {
  std::string pcm;
  const std::string wav = MakeWave("once.wav", 4000, 31, &pcm);
  AlsaCapture capture;
  ChimeboxModule chimebox(Paths().library);
  const ModuleRange range = RangeOf(chimebox.Module());
  ASSERT_NE(chimebox.Play(wav, 0), 0);
  const HMODULE module = chimebox.Module();
  chimebox.Release();

  EXPECT_TRUE(WaitUntilUnmapped(module));
  EXPECT_EQ(capture.CountStreamsEqualTo(pcm), 1);
  EXPECT_TRUE(WaitFor([&] { return ThreadsStartedIn(range) == 0; }));
}

// Released while a sound repeats: the module stays (its player still runs), and the handle still
// stops the sound through the same module loaded again; then it unmaps.
TEST(Unload, RepeatingSoundKeepsTheModuleUntilStopped) {
  std::string pcm;
  const std::string wav = MakeWave("repeat.wav", 1500, 32, &pcm);
  AlsaCapture capture;
  auto chimebox = std::make_unique<ChimeboxModule>(Paths().library);
  const ModuleRange range = RangeOf(chimebox->Module());
  const int handle = chimebox->Play(wav, 1);
  ASSERT_NE(handle, 0);
  const HMODULE module = chimebox->Module();
  chimebox.reset();

  const int passes = capture.CountStreamsEqualTo(pcm);
  EXPECT_TRUE(WaitFor([&] { return capture.CountStreamsEqualTo(pcm) >= passes + 2; }));
  EXPECT_TRUE(IsMapped(module));
  chimebox = std::make_unique<ChimeboxModule>(Paths().library);
  EXPECT_EQ(chimebox->Module(), module);
  chimebox->Stop(handle);
  chimebox.reset();
  EXPECT_TRUE(WaitUntilUnmapped(module));
  EXPECT_TRUE(WaitFor([&] { return ThreadsStartedIn(range) == 0; }));
}

struct Cycle {
  const char* name;
  std::function<void(const ChimeboxModule&)> use;  // what a docklet instance does between load and free
};

// Many load/unload cycles, each ending with the module unmapped: the process keeps the handles and
// threads it had. Warm-up cycles first, since Wine's audio stack keeps some of its own on first use.
TEST(Unload, CyclesLeaveNoHandlesOrThreads) {
  const std::string wav = MakeWave("cycle.wav", 800, 33);
  const Cycle cycles[] = {
      {"load and free", [](const ChimeboxModule&) {}},
      {"stop of an unknown handle", [](const ChimeboxModule& m) { m.Stop(777); }},
      {"play and stop", [&](const ChimeboxModule& m) { m.Stop(m.Play(wav, 1)); }},
      {"free while playing once", [&](const ChimeboxModule& m) { m.Play(wav, 0); }},
  };
  constexpr int kWarmUp = 3;
  constexpr int kMeasured = 40;
  for (const Cycle& cycle : cycles) {
    auto runOnce = [&] {
      ChimeboxModule chimebox(Paths().library);
      ASSERT_TRUE(chimebox.Bound());
      cycle.use(chimebox);
      const HMODULE module = chimebox.Module();
      chimebox.Release();
      ASSERT_TRUE(WaitUntilUnmapped(module)) << cycle.name;
    };
    for (int i = 0; i < kWarmUp; ++i) runOnce();
    // The last player thread may still be on its way out after the unmap.
    WaitFor([] { return StaysSame([] { return static_cast<size_t>(process_census::Threads()); }, 200); });
    const int threads = process_census::Threads();
    const int handles = process_census::Handles();
    for (int i = 0; i < kMeasured; ++i) runOnce();
    EXPECT_TRUE(WaitFor([&] { return process_census::Threads() <= threads; }))
        << cycle.name << ": " << process_census::Threads() << " threads, were " << threads;
    EXPECT_TRUE(WaitFor([&] { return process_census::Handles() <= handles; }))
        << cycle.name << ": " << process_census::Handles() << " handles after " << kMeasured << " cycles, were "
        << handles;
  }
}

}  // namespace
