// When the new-mail sound starts and stops, decided once a second from what the checks left behind.
#pragma once
#include <cstdint>

enum class SoundAction { kNone, kPlay, kStop };

// Play: total above 0, new mail arrived, the library loaded, sound on and nothing playing.
// Stop: total 0, no new mail, the library loaded, sound on and something playing.
SoundAction DecideSound(int32_t total, bool newMailArrived, bool libraryLoaded, bool soundOn, int playing);
