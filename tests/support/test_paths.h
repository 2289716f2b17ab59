// Where the Windows tests find what the build made, as Windows paths under Wine (drive Z: is the
// Linux root).
#pragma once
#include <windows.h>

#include <string>

namespace test_paths {

inline std::string FromLinux(std::string path) {
  for (char& c : path)
    if (c == '/') c = '\\';
  return "Z:" + path;
}

// The folder of the running executable, ending with a backslash.
inline std::string ExecutableFolder() {
  char path[MAX_PATH] = {};
  GetModuleFileNameA(nullptr, path, MAX_PATH);
  std::string folder = path;
  return folder.erase(folder.find_last_of("\\/") + 1);
}

// The docklet folder: postwren.dll, the sibling libraries and images\, ending with a backslash.
inline std::string DockletFolder() { return FromLinux(DOCKLET_OUTPUT_DIR) + "\\"; }

// A fresh, empty folder under the Windows temp folder, ending with a backslash.
inline std::string NewTempFolder(const char* prefix) {
  char base[MAX_PATH];
  GetTempPathA(MAX_PATH, base);
  std::string folder =
      std::string(base) + prefix + "-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(GetTickCount());
  for (int n = 0; !CreateDirectoryA(folder.c_str(), nullptr); ++n) folder += "x";
  return folder + "\\";
}

}  // namespace test_paths
