// Reading and writing the pixels of GDI+ images: what the stand-in dock records of every image it is
// handed, and PNG files for the recording folder and for test fixtures.
#pragma once
#include <windows.h>

#include <string>

#include "gdiplus_flat.h"
#include "host_recorder.h"

namespace dockhost {

// The image's pixels as 32-bit ARGB; an empty image when it can't be read.
RecordedImage ReadPixels(gdip::GpImage* image);

// Writes pixels as a PNG file; false when GDI+ can't.
bool WritePng(const RecordedImage& pixels, const std::wstring& path);

// A top-down 32-bit DIB section of `width` x `height` for `dc`; `bits` receives its pixel memory.
HBITMAP CreateTopDownDib(HDC dc, int width, int height, void** bits);

// Ansi (system code page) <-> UTF-16.
std::wstring Widen(const std::string& text);
std::string Narrow(const std::wstring& text);

}  // namespace dockhost
