// Where the sound library tests find their files: the folder of this ctest test (asound.conf,
// capture\, scratch files) and the MP3, from the command line (see test_main.cpp).
#pragma once

#include <string>

struct SoundTestPaths {
  std::string library;  // chimebox.func in the docklet folder
  std::string workDir;  // this test's folder
  std::string mp3;      // an MP3 made by sox; empty when sox can't write MP3 here
};

const SoundTestPaths& Paths();
// Reads --work-dir= and --mp3= (Linux paths); false when the work folder is missing.
bool ParsePaths(int argc, char** argv);

// A file in the work folder.
std::string ScratchFile(const std::string& name);
