/*
 * Maps the state to one action through two exclusive conditions; every other combination leaves
 * the sound as it is.
 */
#include "sound_rule.h"

SoundAction DecideSound(int32_t total, bool newMailArrived, bool libraryLoaded, bool soundOn, int playing) {
  if (!libraryLoaded || !soundOn) return SoundAction::kNone;
  if (total > 0 && newMailArrived && playing == 0) return SoundAction::kPlay;
  if (total == 0 && !newMailArrived && playing != 0) return SoundAction::kStop;
  return SoundAction::kNone;
}
