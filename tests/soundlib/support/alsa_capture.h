// What the library played, as ALSA's file plugin wrote it: one file per playback stream opened, in
// order (pcm.raw, pcm.raw.0001, ...). The null sink has no clock, so playback runs faster than real
// time: waits below are bounds for failure, never measurements.
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "poll_until.h"

class AlsaCapture {
 public:
  AlsaCapture();  // the capture folder of this test, emptied
  void Clear() const;
  // The streams' contents, in the order they were opened.
  std::vector<std::string> Streams() const;
  size_t StreamCount() const { return StreamNames().size(); }
  // How many streams hold exactly `pcm`.
  int CountStreamsEqualTo(const std::string& pcm) const;

 private:
  std::vector<std::string> StreamNames() const;
  std::string folder_;
};

// Polls `condition` until it holds or `timeoutMs` passed.
inline bool WaitFor(const std::function<bool()>& condition, DWORD timeoutMs = 15000) {
  return PollUntil(condition, timeoutMs);
}
// True when `value` stays the same for `quietMs` (a sound still playing changes it sooner).
bool StaysSame(const std::function<size_t()>& value, DWORD quietMs = 600);
