#pragma once
#include <windows.h>

#include <string>

// The folder of a module's file, ending with its separator, so that a file name can be appended.
std::string ModuleFolder(HMODULE module);
