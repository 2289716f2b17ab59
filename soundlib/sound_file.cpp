#include "sound_file.h"

#include <windows.h>

#include <string.h>

namespace {

bool IsRiffWave(const unsigned char* b, DWORD n) {
  return n >= 12 && memcmp(b, "RIFF", 4) == 0 && memcmp(b + 8, "WAVE", 4) == 0;
}

// An ID3v2 tag, or an MPEG audio frame header (11 sync bits, a valid version and layer).
bool IsMpegAudio(const unsigned char* b, DWORD n) {
  if (n >= 3 && memcmp(b, "ID3", 3) == 0) return true;
  if (n < 2 || b[0] != 0xFF || (b[1] & 0xE0) != 0xE0) return false;
  const int version = (b[1] >> 3) & 3;
  const int layer = (b[1] >> 1) & 3;
  return version != 1 && layer != 0;
}

bool HasExtension(const char* path, const char* extension) {
  const char* dot = strrchr(path, '.');
  const char* separator = strpbrk(dot ? dot : path, "\\/");
  return dot && !separator && lstrcmpiA(dot, extension) == 0;
}

DeviceChoice Choice(MciDevice first, int count) {
  const MciDevice other = first == MciDevice::kWaveAudio ? MciDevice::kMpegVideo : MciDevice::kWaveAudio;
  return DeviceChoice{{first, other}, count};
}

}  // namespace

DeviceChoice ChooseDevices(const char* path) {
  const DeviceChoice none{{MciDevice::kWaveAudio, MciDevice::kWaveAudio}, 0};
  const DWORD attributes = GetFileAttributesA(path);
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY)) return none;

  HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return none;
  unsigned char head[12];
  DWORD got = 0;
  // Only files on disk: a console or pipe name would block the read.
  const BOOL read = GetFileType(file) == FILE_TYPE_DISK && ReadFile(file, head, sizeof head, &got, nullptr);
  CloseHandle(file);
  if (!read || got == 0) return none;

  // A wave file whose encoding the wave device lacks may still render through the DirectShow device.
  if (IsRiffWave(head, got)) return Choice(MciDevice::kWaveAudio, 2);
  if (IsMpegAudio(head, got)) return Choice(MciDevice::kMpegVideo, 1);
  // MP3 files may start with padding or an unusual tag; trust the name then.
  if (HasExtension(path, ".mp3")) return Choice(MciDevice::kMpegVideo, 1);
  return none;
}
