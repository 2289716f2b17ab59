/*
 * Feeds the instance's total, flags and player state to DecideSound and carries out the action,
 * keeping playSound's result as the mark that a sound was started.
 */
#include "sound_watch.h"

#include "instance.h"
#include "sound_rule.h"

void ApplySoundRule(DockletInstance* instance) {
  if (!instance) return;
  SoundPlayer& player = instance->soundPlayer;
  const int32_t total = TotalMessageCount(instance->accounts);
  switch (
      DecideSound(total, instance->newMailArrived, player.library.Loaded(), instance->settings.sound, player.playing)) {
    case SoundAction::kPlay:
      // The sound plays once per arrival; nothing repeats it.
      if (player.playSound) player.playing = player.playSound(instance->settings.soundFile, 0);
      break;
    case SoundAction::kStop:
      if (player.stopSound) player.stopSound(player.playing);
      // Cleared even without a stop function, so the next tick does not choose kStop again.
      player.playing = 0;
      break;
    case SoundAction::kNone:
      break;
  }
}
