// Wave files made by the tests: a tone with noise on it, so that every byte of the PCM matters.
#pragma once

#include <string>

struct WaveFormat {
  int rate;
  int channels;
  int bits;  // 8 or 16
};

// Writes a wave file of `frames` frames to `path`; returns its PCM bytes (empty on failure).
std::string WriteWaveFile(const std::string& path, WaveFormat format, int frames, unsigned seed);
// Writes `bytes` to `path` as they are.
bool WriteBytes(const std::string& path, const std::string& bytes);
std::string ReadBytes(const std::string& path);
