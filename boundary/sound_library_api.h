// Exports of the sound library chimebox.func. The docklet and the library both include this header.
#pragma once

extern "C" {
// Starts playing a WAV or MP3 file and returns at once: a non-zero handle, or 0 when the file cannot be
// played. `repeat` 1 loops the sound until it is stopped, 0 plays it once.
// Exported as "PlaySound"; the C name differs because windows.h defines PlaySound as a macro.
int __stdcall ChimePlaySound(const char* file, int repeat);
// Stops and releases a sound started by PlaySound. Unknown or stale handles are ignored.
void __stdcall StopSound(int handle);
}

namespace sound_library_api {
using PlaySoundFn = decltype(&ChimePlaySound);
using StopSoundFn = decltype(&StopSound);
constexpr const char kFileName[] = "chimebox.func";
constexpr const char kPlaySoundExport[] = "PlaySound";
constexpr const char kStopSoundExport[] = "StopSound";
}  // namespace sound_library_api
