#include "sound_file.h"

#include <windows.h>

#include <string.h>

namespace {

// How much of a file decides: enough for the chunks before a wave's data and for padding before the
// first MPEG frame.
constexpr DWORD kHeadSize = 2048;

DWORD ReadLittle32(const unsigned char* b) {
  return b[0] | (static_cast<DWORD>(b[1]) << 8) | (static_cast<DWORD>(b[2]) << 16) | (static_cast<DWORD>(b[3]) << 24);
}

// A RIFF WAVE file with a format chunk: a header alone or a format-less file can't play (the player
// answers nobody, so what can't play must be told here).
bool IsRiffWave(const unsigned char* b, DWORD n) {
  if (n < 12 || memcmp(b, "RIFF", 4) != 0 || memcmp(b + 8, "WAVE", 4) != 0) return false;
  for (DWORD at = 12; at + 8 <= n;) {
    const DWORD size = ReadLittle32(b + at + 4);
    if (memcmp(b + at, "fmt ", 4) == 0) return size >= 16;
    if (size >= n) break;
    at += 8 + size + (size & 1);
  }
  // Past what was read without a format chunk: a file that ended there has none, a longer one may
  // have it further on.
  return n == kHeadSize;
}

// An MPEG audio frame header: 11 sync bits, a valid version, layer, bitrate and sample rate.
bool IsMpegFrame(const unsigned char* b) {
  if (b[0] != 0xFF || (b[1] & 0xE0) != 0xE0) return false;
  const int version = (b[1] >> 3) & 3;
  const int layer = (b[1] >> 1) & 3;
  const int bitrate = b[2] >> 4;
  const int sampleRate = (b[2] >> 2) & 3;
  return version != 1 && layer != 0 && bitrate != 0 && bitrate != 15 && sampleRate != 3;
}

// An ID3v2 tag, or an MPEG audio frame at the start.
bool IsMpegAudio(const unsigned char* b, DWORD n) {
  if (n >= 3 && memcmp(b, "ID3", 3) == 0) return true;
  return n >= 4 && IsMpegFrame(b);
}

// An MPEG frame somewhere in the head, for files that start with padding or an unusual tag.
bool HasMpegFrame(const unsigned char* b, DWORD n) {
  for (DWORD at = 0; at + 4 <= n; ++at)
    if (IsMpegFrame(b + at)) return true;
  return false;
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
  static_assert(kHeadSize >= 12, "the wave header fits");
  unsigned char head[kHeadSize];
  DWORD got = 0;
  // Only files on disk: a console or pipe name would block the read.
  const BOOL read = GetFileType(file) == FILE_TYPE_DISK && ReadFile(file, head, sizeof head, &got, nullptr);
  CloseHandle(file);
  if (!read || got == 0) return none;

  // A wave file whose encoding the wave device lacks may still render through the DirectShow device.
  if (IsRiffWave(head, got)) return Choice(MciDevice::kWaveAudio, 2);
  if (IsMpegAudio(head, got)) return Choice(MciDevice::kMpegVideo, 1);
  // MP3 files may start with padding or an unusual tag; the name and a frame further in decide then.
  if (HasExtension(path, ".mp3") && HasMpegFrame(head, got)) return Choice(MciDevice::kMpegVideo, 1);
  return none;
}
