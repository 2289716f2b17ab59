// Exports of the sound library chimebox.func. The docklet and the library both include this header.
#pragma once

extern "C" {
// Starts playing a WAV or MP3 file and returns at once, without waiting for the player: a non-zero
// handle, or 0 when the file cannot be played (missing, not a file, or neither a wave file with a format
// nor MPEG audio). A sound the system's devices then fail to open ends at once, as if it had played.
// `repeat` 1 loops the sound until it is stopped, 0 plays it once.
// Exported as "PlaySound"; the C name differs because windows.h defines PlaySound as a macro.
int __stdcall ChimePlaySound(const char* file, int repeat);
// Stops and releases a sound started by PlaySound, in order after it, and returns at once. Unknown or
// stale handles are ignored.
void __stdcall StopSound(int handle);
}

namespace sound_library_api {
using PlaySoundFn = decltype(&ChimePlaySound);
using StopSoundFn = decltype(&StopSound);
constexpr const char kFileName[] = "chimebox.func";
constexpr const char kPlaySoundExport[] = "PlaySound";
constexpr const char kStopSoundExport[] = "StopSound";
}  // namespace sound_library_api
