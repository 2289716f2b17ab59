/*
 * Cuts a path after its last slash or backslash: "C:\Dock\a.dll" gives "C:\Dock\".
 */
#include "module_folder.h"

std::string FolderOf(std::string path) {
  const std::size_t cut = path.find_last_of("\\/");
  path.erase(cut == std::string::npos ? 0 : cut + 1);
  return path;
}

std::string ModuleFolder(HMODULE module) {
  char path[MAX_PATH] = {};
  const DWORD length = GetModuleFileNameA(module, path, MAX_PATH);
  // A truncated path returns MAX_PATH, terminator included.
  return FolderOf(std::string(path, length < MAX_PATH ? length : MAX_PATH - 1));
}
