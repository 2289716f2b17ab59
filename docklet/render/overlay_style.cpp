/*
 * Reduces the settings and the total to plain values for drawing: packed colours, alignment
 * values, the count's text and a comparable key. The cache compares keys to decide whether its
 * drawing objects still fit.
 */
#include "overlay_style.h"

#include <cstdio>
#include <cstring>

namespace render {

uint32_t TextArgb(int32_t red, int32_t green, int32_t blue, int32_t alpha) {
  // Masking keeps an out-of-range value from spilling into its neighbours: red 300 counts as 44.
  // The unsigned casts keep an alpha of 128 or more from overflowing a signed shift.
  return ((static_cast<uint32_t>(alpha) & 0xFFu) << 24) | ((static_cast<uint32_t>(red) & 0xFFu) << 16) |
         ((static_cast<uint32_t>(green) & 0xFFu) << 8) | (static_cast<uint32_t>(blue) & 0xFFu);
}

uint32_t ShadowArgb(int32_t alpha) { return (static_cast<uint32_t>(alpha) & 0xFFu) << 24; }

std::optional<int> StringAlignmentForCode(int32_t code) {
  switch (code) {
    case 0:
      return 1;  // centre
    case 1:
      return 0;  // top / left: near
    case 2:
      return 2;  // bottom / right: far
    default:
      return std::nullopt;
  }
}

// The longest value, -2147483648, takes 11 characters and the terminator.
void FormatCount(int32_t total, char (&text)[12]) { std::snprintf(text, sizeof text, "%ld", static_cast<long>(total)); }

OverlayKey OverlayKeyOf(const DockletSettings& settings, int32_t total) {
  OverlayKey key{};
  CopyText(key.fontName, settings.fontName);
  key.textSize = settings.textSize;
  key.shadow = settings.shadow;
  key.red = settings.red;
  key.green = settings.green;
  key.blue = settings.blue;
  key.alpha = settings.alpha;
  key.useCoords = settings.useCoords;
  key.xCoord = settings.xCoord;
  key.yCoord = settings.yCoord;
  key.vAlign = settings.vAlign;
  key.hAlign = settings.hAlign;
  key.total = total;
  return key;
}

// A new setting that affects the overlay must be added to the key, to OverlayKeyOf and here, or
// the cache goes on painting the old look. The name is compared as a string, so bytes after its
// terminator don't matter.
bool operator==(const OverlayKey& a, const OverlayKey& b) {
  return std::strcmp(a.fontName, b.fontName) == 0 && a.textSize == b.textSize && a.shadow == b.shadow &&
         a.red == b.red && a.green == b.green && a.blue == b.blue && a.alpha == b.alpha && a.useCoords == b.useCoords &&
         a.xCoord == b.xCoord && a.yCoord == b.yCoord && a.vAlign == b.vAlign && a.hAlign == b.hAlign &&
         a.total == b.total;
}

}  // namespace render
