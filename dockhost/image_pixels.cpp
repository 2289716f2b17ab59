/*
 * Moves pixels between GDI+ images and plain ARGB arrays, and holds the string and bitmap helpers
 * that go with them. ReadPixels copies an image out row by row; WritePng goes the other way,
 * wrapping an array in a temporary bitmap and saving it with the encoder that FindPngEncoder
 * picks. GDI+ must be started before the image functions are called.
 */
#include "image_pixels.h"

#include <cstring>
#include <vector>

namespace dockhost {
namespace {

bool FindPngEncoder(CLSID* clsid) {
  UINT count = 0, size = 0;
  if (gdip::GdipGetImageEncodersSize(&count, &size) != gdip::Ok || size == 0) return false;
  // `size` is in bytes and covers more than `count` structs, because the strings they point to lie
  // in the same buffer.
  std::vector<unsigned char> buffer(size);
  auto* codecs = reinterpret_cast<gdip::ImageCodecInfo*>(buffer.data());
  if (gdip::GdipGetImageEncoders(count, size, codecs) != gdip::Ok) return false;
  for (UINT i = 0; i < count; ++i) {
    if (codecs[i].MimeType && wcscmp(codecs[i].MimeType, L"image/png") == 0) {
      *clsid = codecs[i].Clsid;
      return true;
    }
  }
  return false;
}

}  // namespace

RecordedImage ReadPixels(gdip::GpImage* image) {
  RecordedImage pixels;
  if (!image) return pixels;
  UINT width = 0, height = 0;
  gdip::GdipGetImageWidth(image, &width);
  gdip::GdipGetImageHeight(image, &height);
  if (width == 0 || height == 0) return pixels;
  gdip::GpRect rect(0, 0, static_cast<INT>(width), static_cast<INT>(height));
  gdip::BitmapData data{};
  auto* bitmap = static_cast<gdip::GpBitmap*>(image);
  if (gdip::GdipBitmapLockBits(bitmap, &rect, gdip::ImageLockModeRead, PixelFormat32bppARGB, &data) != gdip::Ok)
    return pixels;
  // Set after the lock succeeds, so a failed read gives an empty image rather than a size without
  // pixels.
  pixels.width = static_cast<int>(width);
  pixels.height = static_cast<int>(height);
  pixels.argb.resize(static_cast<size_t>(width) * height);
  for (UINT y = 0; y < height; ++y) {
    // Rows lie Stride bytes apart, which can differ from width * 4 or be negative, so each row is
    // copied by itself from a signed offset.
    const auto* row = static_cast<const unsigned char*>(data.Scan0) + static_cast<ptrdiff_t>(y) * data.Stride;
    std::memcpy(&pixels.argb[static_cast<size_t>(y) * width], row, width * 4);
  }
  gdip::GdipBitmapUnlockBits(bitmap, &data);
  return pixels;
}

bool WritePng(const RecordedImage& pixels, const std::wstring& path) {
  if (pixels.width <= 0 || pixels.height <= 0) return false;
  CLSID png;
  if (!FindPngEncoder(&png)) return false;
  std::vector<uint32_t> copy = pixels.argb;  // GDI+ may touch the buffer it wraps
  gdip::GpBitmap* bitmap = nullptr;
  if (gdip::GdipCreateBitmapFromScan0(pixels.width, pixels.height, pixels.width * 4, PixelFormat32bppARGB,
                                      reinterpret_cast<BYTE*>(copy.data()), &bitmap) != gdip::Ok)
    return false;
  bool saved = gdip::GdipSaveImageToFile(bitmap, path.c_str(), &png, nullptr) == gdip::Ok;
  // The bitmap uses the memory of `copy`, so it is disposed before that vector goes out of scope.
  gdip::GdipDisposeImage(bitmap);
  return saved;
}

std::wstring Widen(const std::string& text) {
  if (text.empty()) return {};
  // The first call measures and the second converts. The explicit length leaves out the
  // terminator; empty text returned early because the API rejects a length of 0.
  int length = MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring wide(static_cast<size_t>(length), L'\0');
  MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), wide.data(), length);
  return wide;
}

std::string Narrow(const std::wstring& text) {
  if (text.empty()) return {};
  int length = WideCharToMultiByte(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
  std::string narrow(static_cast<size_t>(length), '\0');
  WideCharToMultiByte(CP_ACP, 0, text.data(), static_cast<int>(text.size()), narrow.data(), length, nullptr, nullptr);
  return narrow;
}

HBITMAP CreateTopDownDib(HDC dc, int width, int height, void** bits) {
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = width;
  // A negative height puts the top row first in memory. At 32 bits a row takes width * 4 bytes
  // without filler, the stride Repaint gives GDI+.
  info.bmiHeader.biHeight = -height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  return CreateDIBSection(dc, &info, DIB_RGB_COLORS, bits, nullptr, 0);
}

}  // namespace dockhost
