// What the dock's calls turn into: timer ticks and the left click.
#pragma once
#include <windows.h>

struct DockletInstance;

void DispatchWindowMessage(DockletInstance& instance, UINT message, WPARAM wParam);
void HandleLeftClick(DockletInstance& instance);
