#include "module_folder.h"

std::string ModuleFolder(HMODULE module) {
  char path[MAX_PATH] = {};
  DWORD length = GetModuleFileNameA(module, path, MAX_PATH);
  std::string folder(path, length < MAX_PATH ? length : MAX_PATH - 1);
  std::size_t cut = folder.find_last_of("\\/");
  folder.erase(cut == std::string::npos ? 0 : cut + 1);
  return folder;
}
