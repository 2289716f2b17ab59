/*
 * Takes pictures of windows from the screen and saves them as PNG files. AreaAround turns windows
 * into one screen rectangle, and Capture copies the pixels inside it, so anything lying over the
 * windows is in the picture too.
 */
#include "image_pixels.h"
#include "scenes.h"

RECT AreaAround(const std::vector<HWND>& windows, int margin) {
  RECT area{};
  bool first = true;
  for (HWND window : windows) {
    RECT rect{};
    // Null and vanished windows are passed over, so a caller may hand in handles unchecked.
    if (!window || !GetWindowRect(window, &rect)) continue;
    if (first) {
      area = rect;
      first = false;
    } else {
      UnionRect(&area, &area, &rect);
    }
  }
  if (first) return RECT{};  // no window to show: an empty area, which Capture refuses
  InflateRect(&area, margin, margin);
  RECT screen{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  // Clipped to the primary screen; windows wholly outside it leave an empty area.
  IntersectRect(&area, &area, &screen);
  return area;
}

bool SceneContext::Capture(RECT area, const std::string& suffix) {
  const int width = area.right - area.left, height = area.bottom - area.top;
  if (width <= 0 || height <= 0) return false;
  // Everything on screen painted first (the windows belong to the dock's thread, which paints them).
  RedrawWindow(nullptr, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
  Sleep(300);
  void* bits = nullptr;
  HDC screen = GetDC(nullptr);
  HDC memory = CreateCompatibleDC(screen);
  HBITMAP dib = dockhost::CreateTopDownDib(screen, width, height, &bits);
  HGDIOBJ previous = SelectObject(memory, dib);
  const bool copied = BitBlt(memory, 0, 0, width, height, screen, area.left, area.top, SRCCOPY) != FALSE;
  dockhost::RecordedImage image;
  image.width = width;
  image.height = height;
  if (copied && bits) {
    const auto* pixels = static_cast<const uint32_t*>(bits);
    // The pixels belong to the bitmap, so they are copied before it is deleted.
    image.argb.assign(pixels, pixels + static_cast<size_t>(width) * height);
    for (uint32_t& pixel : image.argb) pixel |= 0xFF000000u;  // the screen is opaque
  }
  // A bitmap must be out of the device context before it can be deleted.
  SelectObject(memory, previous);
  DeleteObject(dib);
  DeleteDC(memory);
  ReleaseDC(nullptr, screen);
  if (!copied) return false;
  const std::string path = outFolder + scene + suffix + ".png";
  if (!dockhost::WritePng(image, dockhost::Widen(path))) return false;
  // Added only once the file is written, since main takes a longer list as proof of a capture.
  written.push_back(path);
  return true;
}
