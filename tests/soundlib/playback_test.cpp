// What chimebox.func plays, checked against what ALSA received.
#include <gtest/gtest.h>

#include "alsa_capture.h"
#include "chimebox_module.h"
#include "sound_test_paths.h"
#include "wave_file.h"

namespace {

struct OnceCase {
  const char* name;
  WaveFormat format;
  int frames;
};

void PrintTo(const OnceCase& c, std::ostream* out) { *out << c.name; }

class PlaybackOnce : public testing::TestWithParam<OnceCase> {};

// Played once: exactly one stream, byte for byte the wave file's PCM.
TEST_P(PlaybackOnce, AlsaReceivesTheWavesPcmOnce) {
  const OnceCase& c = GetParam();
  ChimeboxModule chimebox(Paths().library);
  ASSERT_TRUE(chimebox.Bound());
  AlsaCapture capture;
  const std::string wav = ScratchFile(std::string(c.name) + ".wav");
  const std::string pcm = WriteWaveFile(wav, c.format, c.frames, 7);
  ASSERT_FALSE(pcm.empty());

  EXPECT_NE(chimebox.Play(wav, 0), 0);
  ASSERT_TRUE(WaitFor([&] { return capture.CountStreamsEqualTo(pcm) == 1; })) << capture.StreamCount() << " streams";
  EXPECT_TRUE(StaysSame([&] { return capture.StreamCount(); }));
  EXPECT_EQ(capture.StreamCount(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Playback, PlaybackOnce,
                         testing::Values(OnceCase{"mono8bit11k", {11025, 1, 8}, 2205},
                                         OnceCase{"mono16bit22k", {22050, 1, 16}, 5513},
                                         OnceCase{"stereo16bit44k", {44100, 2, 16}, 11025}),
                         [](const testing::TestParamInfo<OnceCase>& info) { return std::string(info.param.name); });

// Repeat mode: pass after pass of the same PCM until StopSound, then nothing more.
TEST(Playback, RepeatPlaysPassesUntilStopped) {
  ChimeboxModule chimebox(Paths().library);
  ASSERT_TRUE(chimebox.Bound());
  AlsaCapture capture;
  const std::string wav = ScratchFile("repeat.wav");
  const std::string pcm = WriteWaveFile(wav, {22050, 1, 16}, 2000, 11);

  const int handle = chimebox.Play(wav, 1);
  ASSERT_NE(handle, 0);
  ASSERT_TRUE(WaitFor([&] { return capture.CountStreamsEqualTo(pcm) >= 3; })) << capture.StreamCount() << " streams";
  chimebox.Stop(handle);
  // Stop returns before the player has acted on it: the passes end soon after, and for good.
  EXPECT_TRUE(WaitFor([&] { return StaysSame([&] { return capture.StreamCount(); }); }));
  const size_t streams = capture.StreamCount();
  EXPECT_TRUE(StaysSame([&] { return capture.StreamCount(); }, 1500));
  EXPECT_EQ(capture.StreamCount(), streams);
}

// The device follows the content, whatever the name says.
TEST(Playback, WaveNamedMp3PlaysAsWave) {
  ChimeboxModule chimebox(Paths().library);
  AlsaCapture capture;
  const std::string misnamed = ScratchFile("wave-content.mp3");
  const std::string pcm = WriteWaveFile(misnamed, {22050, 2, 16}, 3000, 5);

  EXPECT_NE(chimebox.Play(misnamed, 0), 0);
  EXPECT_TRUE(WaitFor([&] { return capture.CountStreamsEqualTo(pcm) == 1; }));
}

bool Audible(const std::string& stream) {
  size_t nonZero = 0;
  for (char byte : stream) nonZero += byte != 0 ? 1 : 0;
  return nonZero > 4096;
}

class PlaybackMp3 : public testing::TestWithParam<const char*> {};

// MP3 goes through the DirectShow device, resampled and with gaps under Wine: only "not silent" holds.
// Played once, its stream must also end (the device is closed when the sound ends).
TEST_P(PlaybackMp3, IsAudibleAndEnds) {
  if (Paths().mp3.empty()) GTEST_SKIP() << "sox cannot write MP3 here (needs libsox-fmt-mp3): no MP3 to play";
  ChimeboxModule chimebox(Paths().library);
  AlsaCapture capture;
  const std::string mp3 = ScratchFile(GetParam());
  ASSERT_TRUE(WriteBytes(mp3, ReadBytes(Paths().mp3)));

  EXPECT_NE(chimebox.Play(mp3, 0), 0);
  ASSERT_TRUE(WaitFor([&] {
    for (const std::string& stream : capture.Streams()) {
      if (Audible(stream)) return true;
    }
    return false;
  }));
  auto capturedBytes = [&] {
    size_t total = 0;
    for (const std::string& stream : capture.Streams()) total += stream.size();
    return total;
  };
  EXPECT_TRUE(WaitFor([&] { return StaysSame(capturedBytes, 300); }));
}

INSTANTIATE_TEST_SUITE_P(Playback, PlaybackMp3, testing::Values("chime.mp3", "mp3-content.wav"),
                         [](const testing::TestParamInfo<const char*>& info) {
                           return std::string(info.index == 0 ? "NamedMp3" : "NamedWav");
                         });

}  // namespace
