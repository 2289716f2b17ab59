// What the dock's calls turn into: timer ticks and the left click.
#pragma once
#include <windows.h>

#include <string>

struct DockletInstance;

void DispatchWindowMessage(DockletInstance& instance, UINT message, WPARAM wParam);
void HandleLeftClick(DockletInstance& instance);
// The folder of a program path, as the working directory to start it in ("" when it has none).
std::string ProgramFolder(const char* program);
