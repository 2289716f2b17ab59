// The promises of PlaySound and StopSound to their callers: 0 for what can't play, handles that only
// ever stop their own sound, any thread, several loaded copies.
#include <gtest/gtest.h>

#include <limits.h>

#include <memory>
#include <set>
#include <thread>
#include <vector>

#include "alsa_capture.h"
#include "chimebox_module.h"
#include "module_threads.h"
#include "sound_test_paths.h"
#include "wave_file.h"

namespace {

struct Unplayable {
  const char* name;
  const char* file;      // written to the work folder unless null
  std::string contents;  // what the file holds
};

// Each gets 0 and plays nothing.
TEST(Contract, UnplayableFilesGetNoHandle) {
  ChimeboxModule chimebox(Paths().library);
  ASSERT_TRUE(chimebox.Bound());
  AlsaCapture capture;
  const std::string riffWithoutChunks("RIFF\x04\0\0\0WAVE", 12);
  const Unplayable cases[] = {
      {"empty file", "empty.wav", ""},
      {"text", "notes.txt", "not a sound at all\r\n"},
      {"text named .wav", "text.wav", "not a sound at all\r\n"},
      {"text named .mp3", "text.mp3", "not a sound at all, only text that goes on for a while\r\n"},
      {"RIFF header without chunks", "truncated.wav", riffWithoutChunks},
      {"wave data without a format", "formatless.wav", std::string("RIFF\x10\0\0\0WAVEdata\x04\0\0\0abcd", 24)},
  };
  for (const Unplayable& c : cases) {
    const std::string path = ScratchFile(c.file);
    ASSERT_TRUE(WriteBytes(path, c.contents));
    EXPECT_EQ(chimebox.Play(path, 0), 0) << c.name;
    EXPECT_EQ(chimebox.Play(path, 1), 0) << c.name;
  }
  EXPECT_EQ(chimebox.PlayRaw(nullptr, 0), 0) << "null path";
  EXPECT_EQ(chimebox.PlayRaw("", 0), 0) << "empty path";
  EXPECT_EQ(chimebox.Play(ScratchFile("no-such-file.wav"), 0), 0) << "missing file";
  EXPECT_EQ(chimebox.Play(Paths().workDir, 0), 0) << "a directory";
  EXPECT_EQ(chimebox.Play(std::string(400, 'a') + ".wav", 0), 0) << "path too long";
  EXPECT_EQ(capture.StreamCount(), 0u);
}

// A stale handle (its sound ended, its player thread retired), unknown values and a second stop never
// touch a newer sound.
TEST(Contract, StaleAndUnknownHandlesAreIgnored) {
  ChimeboxModule chimebox(Paths().library);
  const ModuleRange range = RangeOf(chimebox.Module());
  AlsaCapture capture;
  // Nothing plays yet: nothing to stop, nothing breaks.
  for (int handle : {0, 1, -1, 12345, INT_MAX, INT_MIN}) chimebox.Stop(handle);

  const std::string shortWav = ScratchFile("short.wav");
  const std::string shortPcm = WriteWaveFile(shortWav, {22050, 1, 16}, 1000, 1);
  const int ended = chimebox.Play(shortWav, 0);
  ASSERT_NE(ended, 0);
  ASSERT_TRUE(WaitFor([&] { return capture.CountStreamsEqualTo(shortPcm) == 1; }));
  ASSERT_TRUE(WaitFor([&] { return ThreadsStartedIn(range) == 0; })) << "the idle player thread stays";

  const std::string loopWav = ScratchFile("loop.wav");
  const std::string loopPcm = WriteWaveFile(loopWav, {22050, 1, 16}, 1500, 2);
  const int playing = chimebox.Play(loopWav, 1);
  ASSERT_NE(playing, 0);
  EXPECT_NE(playing, ended);
  for (int handle : {ended, 0, -1, playing + 1, playing - 1000, INT_MAX, INT_MIN}) chimebox.Stop(handle);

  const int passes = capture.CountStreamsEqualTo(loopPcm);
  EXPECT_TRUE(WaitFor([&] { return capture.CountStreamsEqualTo(loopPcm) >= passes + 2; }))
      << "the repeating sound stopped";
  chimebox.Stop(playing);
  // Stopping returns before the player has acted on it: the sound goes quiet soon after.
  EXPECT_TRUE(WaitFor([&] { return StaysSame([&] { return capture.StreamCount(); }); }));
  const size_t streams = capture.StreamCount();
  chimebox.Stop(playing);
  EXPECT_TRUE(StaysSame([&] { return capture.StreamCount(); }));
  EXPECT_EQ(capture.StreamCount(), streams);
}

// Holds the player thread inside its own message retrieval until `gRelease` is set.
HANDLE gHeld = nullptr;
HANDLE gRelease = nullptr;
LRESULT CALLBACK HoldThePlayer(int code, WPARAM wParam, LPARAM lParam) {
  SetEvent(gHeld);
  WaitForSingleObject(gRelease, INFINITE);
  return CallNextHookEx(nullptr, code, wParam, lParam);
}

// PlaySound and StopSound never wait for the player thread (the caller may be the dock's user-interface
// thread): with the player held up, both return, the new sound gets its handle, and both take effect,
// in order, once the player goes on.
TEST(Contract, CallersNeverWaitForABusyPlayer) {
  ChimeboxModule chimebox(Paths().library);
  AlsaCapture capture;
  const std::string loopWav = ScratchFile("held-loop.wav");
  const std::string loopPcm = WriteWaveFile(loopWav, {22050, 1, 16}, 1500, 31);
  const std::string onceWav = ScratchFile("held-once.wav");
  const std::string oncePcm = WriteWaveFile(onceWav, {22050, 1, 16}, 1200, 32);
  const int looping = chimebox.Play(loopWav, 1);
  ASSERT_NE(looping, 0);
  DWORD player = 0;
  ASSERT_TRUE(WaitFor([&] { return (player = ThreadStartedIn(RangeOf(chimebox.Module()))) != 0; }));

  gHeld = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  gRelease = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  HHOOK hook = SetWindowsHookExA(WH_GETMESSAGE, &HoldThePlayer, nullptr, player);
  ASSERT_NE(hook, nullptr);
  PostThreadMessageA(player, WM_NULL, 0, 0);
  ASSERT_EQ(WaitForSingleObject(gHeld, 15000), WAIT_OBJECT_0) << "the player thread was not held";

  const int once = chimebox.Play(onceWav, 0);
  chimebox.Stop(looping);
  UnhookWindowsHookEx(hook);
  SetEvent(gRelease);
  EXPECT_NE(once, 0) << "PlaySound gave up waiting for the player";
  EXPECT_TRUE(WaitFor([&] { return capture.CountStreamsEqualTo(oncePcm) == 1; })) << "the new sound played";
  EXPECT_TRUE(WaitFor([&] {
    return StaysSame([&] { return static_cast<size_t>(capture.CountStreamsEqualTo(loopPcm)); });
  })) << "the repeating sound stopped";
  CloseHandle(gHeld);
  CloseHandle(gRelease);
}

// Several threads play and stop at once; every handle is its own and every sound is released (the
// library only unloads once nothing plays).
TEST(Contract, ConcurrentCallersEachGetTheirOwnSound) {
  auto chimebox = std::make_unique<ChimeboxModule>(Paths().library);
  AlsaCapture capture;
  const std::string wav = ScratchFile("concurrent.wav");
  ASSERT_FALSE(WriteWaveFile(wav, {11025, 1, 16}, 11025, 3).empty());
  constexpr int kThreads = 8;
  constexpr int kRounds = 6;
  std::vector<std::vector<int>> handles(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int round = 0; round < kRounds; ++round) {
        const int handle = chimebox->Play(wav, round % 2);
        handles[t].push_back(handle);
        if (round % 3 != 2) chimebox->Stop(handle);
      }
      // The sounds left playing (repeating ones among them) are stopped at the end, once something was
      // heard (plays start on the player thread after Play has returned).
      WaitFor([&] { return capture.StreamCount() > 0; });
      for (int handle : handles[t]) chimebox->Stop(handle);
    });
  }
  for (std::thread& thread : threads) thread.join();

  std::set<int> distinct;
  for (const std::vector<int>& perThread : handles) {
    for (int handle : perThread) {
      EXPECT_NE(handle, 0);
      distinct.insert(handle);
    }
  }
  EXPECT_EQ(distinct.size(), static_cast<size_t>(kThreads * kRounds));
  EXPECT_GT(capture.StreamCount(), 0u);
  const HMODULE module = chimebox->Module();
  chimebox.reset();
  EXPECT_TRUE(WaitUntilUnmapped(module)) << "a sound was left playing";
}

// Two copies of the library at different paths are two modules with players of their own: a handle
// of one means nothing to the other.
TEST(Contract, TwoLoadedCopiesAreIndependent) {
  const std::string twinPath = ScratchFile("chimebox-twin.func");
  ASSERT_TRUE(CopyFileA(Paths().library.c_str(), twinPath.c_str(), FALSE));
  ChimeboxModule first(Paths().library);
  ChimeboxModule twin(twinPath);
  ASSERT_TRUE(first.Bound() && twin.Bound());
  ASSERT_NE(first.Module(), twin.Module());
  AlsaCapture capture;
  const std::string pcmA = WriteWaveFile(ScratchFile("a.wav"), {22050, 1, 16}, 1200, 21);
  const std::string pcmB = WriteWaveFile(ScratchFile("b.wav"), {22050, 1, 16}, 1200, 22);

  const int a = first.Play(ScratchFile("a.wav"), 1);
  const int b = twin.Play(ScratchFile("b.wav"), 1);
  ASSERT_TRUE(a != 0 && b != 0);
  twin.Stop(a);
  first.Stop(b);
  const int passesA = capture.CountStreamsEqualTo(pcmA);
  const int passesB = capture.CountStreamsEqualTo(pcmB);
  EXPECT_TRUE(WaitFor([&] {
    return capture.CountStreamsEqualTo(pcmA) >= passesA + 2 && capture.CountStreamsEqualTo(pcmB) >= passesB + 2;
  })) << "a copy stopped the other's sound";

  first.Stop(a);
  EXPECT_TRUE(
      WaitFor([&] { return StaysSame([&] { return static_cast<size_t>(capture.CountStreamsEqualTo(pcmA)); }); }));
  const int stillB = capture.CountStreamsEqualTo(pcmB);
  EXPECT_TRUE(WaitFor([&] { return capture.CountStreamsEqualTo(pcmB) >= stillB + 2; }));
  twin.Stop(b);
}

}  // namespace
