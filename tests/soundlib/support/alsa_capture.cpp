/*
 * Reads back what was played by listing the pcm.raw* files in the capture folder afresh for each
 * query, so nothing is cached and a result is a snapshot of a folder that may still be growing.
 * Constructing an object deletes the captures already there, so it has to happen before the sound
 * under test starts.
 */
#include "alsa_capture.h"

#include <algorithm>

#include "sound_test_paths.h"
#include "wave_file.h"

AlsaCapture::AlsaCapture() : folder_(Paths().workDir + "\\capture") {
  CreateDirectoryA(folder_.c_str(), nullptr);
  Clear();
}

std::vector<std::string> AlsaCapture::StreamNames() const {
  std::vector<std::string> names;
  WIN32_FIND_DATAA found;
  HANDLE search = FindFirstFileA((folder_ + "\\pcm.raw*").c_str(), &found);
  // Finding no match also ends here, so an empty folder gives an empty list.
  if (search == INVALID_HANDLE_VALUE) return names;
  do {
    names.push_back(folder_ + "\\" + found.cFileName);
  } while (FindNextFileA(search, &found));
  FindClose(search);
  // "pcm.raw" sorts before "pcm.raw.0001", and the numbers are zero-padded.
  std::sort(names.begin(), names.end());
  return names;
}

void AlsaCapture::Clear() const {
  for (const std::string& name : StreamNames()) DeleteFileA(name.c_str());
}

std::vector<std::string> AlsaCapture::Streams() const {
  std::vector<std::string> streams;
  for (const std::string& name : StreamNames()) streams.push_back(ReadBytes(name));
  return streams;
}

int AlsaCapture::CountStreamsEqualTo(const std::string& pcm) const {
  int count = 0;
  for (const std::string& stream : Streams()) count += stream == pcm ? 1 : 0;
  return count;
}

bool StaysSame(const std::function<size_t()>& value, DWORD quietMs) {
  const size_t first = value();
  const DWORD start = GetTickCount();
  // Unsigned subtraction keeps the elapsed time right when the tick count wraps.
  while (GetTickCount() - start < quietMs) {
    Sleep(20);
    if (value() != first) return false;
  }
  return true;
}
