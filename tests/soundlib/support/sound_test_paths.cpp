/*
 * Holds one set of paths for the whole process, filled by ParsePaths and read through Paths(), so
 * parsing must come before anything that uses a path.
 */
#include "sound_test_paths.h"

#include <string.h>

#include "test_paths.h"

namespace {

SoundTestPaths& MutablePaths() {
  static SoundTestPaths paths;
  return paths;
}

bool Take(const char* argument, const char* prefix, std::string& value) {
  const size_t length = strlen(prefix);
  if (strncmp(argument, prefix, length) != 0) return false;
  // A bare prefix such as "--mp3=" still counts as taken and leaves the value empty.
  value = argument[length] ? test_paths::FromLinux(argument + length) : std::string();
  return true;
}

}  // namespace

const SoundTestPaths& Paths() { return MutablePaths(); }

bool ParsePaths(int argc, char** argv) {
  SoundTestPaths& paths = MutablePaths();
  paths.library = test_paths::DockletFolder() + "chimebox.func";
  for (int i = 1; i < argc; ++i) {
    Take(argv[i], "--work-dir=", paths.workDir) || Take(argv[i], "--mp3=", paths.mp3);
  }
  return !paths.workDir.empty();
}

std::string ScratchFile(const std::string& name) { return Paths().workDir + "\\" + name; }
