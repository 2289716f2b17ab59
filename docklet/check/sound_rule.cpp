#include "sound_rule.h"

SoundAction DecideSound(int32_t total, bool newMailArrived, bool libraryLoaded, bool soundOn, int playing) {
  if (!libraryLoaded || !soundOn) return SoundAction::None;
  if (total > 0 && newMailArrived && playing == 0) return SoundAction::Play;
  if (total == 0 && !newMailArrived && playing != 0) return SoundAction::Stop;
  return SoundAction::None;
}
