// What the count overlay draws, worked out from the settings without GDI+: the total, the colours,
// the alignments and the snapshot of the overlay settings that decides when drawing objects can be
// reused.
#pragma once
#include <cstdint>
#include <optional>

#include "settings.h"

namespace render {

// 0xAARRGGBB from the low 8 bits of each value.
uint32_t TextArgb(int32_t red, int32_t green, int32_t blue, int32_t alpha);
// Black with the text's alpha.
uint32_t ShadowArgb(int32_t alpha);
constexpr uint32_t kOutlineArgb = 0xFF000000u;
constexpr float kOutlineWidth = 1.0f;
// The shadow copy sits this many pixels right of and below the text, in both placement modes.
constexpr int kShadowOffset = 2;
// The canvas every icon is composed on.
constexpr int kIconSize = 128;

// The GDI+ StringAlignment value (Near 0, Center 1, Far 2) for an alignment code of the images dialog
// (0 centre, 1 top/left, 2 bottom/right); none for any other code, which leaves the format as created.
std::optional<int> StringAlignmentForCode(int32_t code);

// The count as 8-bit decimal text; `text` holds at least 12 characters.
void FormatCount(int32_t total, char (&text)[12]);

// Everything the overlay's appearance depends on: the overlay settings and the total. Two equal
// keys draw identical pixels.
struct OverlayKey {
  char fontName[kPathSize];
  int32_t textSize;
  int32_t shadow;
  int32_t red, green, blue, alpha;
  bool useCoords;
  int32_t xCoord, yCoord;
  int32_t vAlign, hAlign;
  int32_t total;
};

// A snapshot of the settings; `fontName` is copied with a terminator even when the source lacks one.
OverlayKey OverlayKeyOf(const DockletSettings& settings, int32_t total);
bool operator==(const OverlayKey& a, const OverlayKey& b);
inline bool operator!=(const OverlayKey& a, const OverlayKey& b) { return !(a == b); }

}  // namespace render
