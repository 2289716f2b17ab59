/*
 * Builds a wave file in memory, a 44-byte header and then generated samples, and hands the sample
 * bytes back for comparison with what was played. The samples depend only on the format, frame
 * count and seed, so equal arguments give equal bytes.
 */
#include "wave_file.h"

#include <math.h>
#include <stdint.h>
#include <stdio.h>

namespace {

constexpr double kPi = 3.14159265358979323846;

// Appends the low byte first, as RIFF expects: 0x1234 in 2 bytes becomes 34 12.
void Put(std::string& out, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

}  // namespace

std::string WriteWaveFile(const std::string& path, WaveFormat format, int frames, unsigned seed) {
  std::string pcm;
  unsigned noise = seed;
  for (int frame = 0; frame < frames; ++frame) {
    for (int channel = 0; channel < format.channels; ++channel) {
      noise = noise * 1664525u + 1013904223u;
      const double tone = sin(2 * kPi * (440.0 + 110 * channel) * frame / format.rate);
      // The noise term runs from -1 to just under 1, so the sum stays within 0.8 either way and
      // neither conversion below overflows.
      const double sample = 0.6 * tone + 0.2 * ((noise >> 16) / 32768.0 - 1.0);
      // 8-bit samples are unsigned around 128 (here 27 to 229), 16-bit ones are signed.
      if (format.bits == 8) {
        Put(pcm, static_cast<uint32_t>(128 + static_cast<int>(sample * 127)), 1);
      } else {
        Put(pcm, static_cast<uint32_t>(static_cast<int16_t>(sample * 32767)), 2);
      }
    }
  }
  const int blockAlign = format.channels * format.bits / 8;
  std::string file = "RIFF";
  // The RIFF size leaves out its own 8-byte header: 4 for "WAVE", 24 for the format chunk and 8
  // for the data header make 36.
  Put(file, 36 + static_cast<uint32_t>(pcm.size()), 4);
  file += "WAVEfmt ";
  Put(file, 16, 4);
  Put(file, 1, 2);  // PCM
  Put(file, format.channels, 2);
  Put(file, format.rate, 4);
  Put(file, format.rate * blockAlign, 4);
  Put(file, blockAlign, 2);
  Put(file, format.bits, 2);
  file += "data";
  Put(file, static_cast<uint32_t>(pcm.size()), 4);
  file += pcm;
  return WriteBytes(path, file) ? pcm : std::string();
}

bool WriteBytes(const std::string& path, const std::string& bytes) {
  FILE* file = fopen(path.c_str(), "wb");
  if (!file) return false;
  const bool written = fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  // The file is closed even after a short write, and buffered data may fail to reach the disk only
  // at this point.
  return fclose(file) == 0 && written;
}

std::string ReadBytes(const std::string& path) {
  std::string bytes;
  FILE* file = fopen(path.c_str(), "rb");
  if (!file) return bytes;
  char buffer[65536];
  size_t got;
  while ((got = fread(buffer, 1, sizeof buffer, file)) > 0) bytes.append(buffer, got);
  fclose(file);
  return bytes;
}
