// The GDI+ flat API under one short namespace. Only the flat functions are used across this code
// base: the C++ wrapper classes of mingw-w64 have another object layout than the dock's.
#pragma once
#include <windows.h>
#include <gdiplus.h>

namespace gdip {
using namespace Gdiplus;
using namespace Gdiplus::DllExports;
}  // namespace gdip
