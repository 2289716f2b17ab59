// Which MCI device may play a sound file: decided from the file's first bytes, else from its extension.
#pragma once

enum class MciDevice { kWaveAudio, kMpegVideo };

// The devices to try for one file, best first. count 0: the file can't be played (missing, a directory,
// empty, or neither a wave nor an MPEG audio file).
struct DeviceChoice {
  MciDevice devices[2];
  int count;
};

DeviceChoice ChooseDevices(const char* path);
