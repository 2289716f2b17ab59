#pragma once
#include <windows.h>

#include <string>

// The folder of a path, ending with its separator so that a file name can be appended; "" when the
// path names no folder.
std::string FolderOf(std::string path);
// The folder of a module's file.
std::string ModuleFolder(HMODULE module);
