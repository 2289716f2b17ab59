// The total message count painted over an icon canvas.
#pragma once
#include <cstdint>

#include "gdiplus_flat.h"
#include "settings.h"

// Paints the total message count on `graphics` (a graphics object on an icon canvas), in
// alignment mode or coordinate mode as the settings say; nothing when the total is 0 or less. Every
// GDI+ object it uses is created and deleted within the call. GDI+ failures (a font family that
// isn't installed, say) leave the count out and are not reported.
void DrawCountOverlay(const DockletSettings& settings, int32_t total, gdip::GpGraphics* graphics);

// Alignment mode's drawing: `text` (8-bit, system code page) laid out in `layoutRect` by the two
// alignment codes, turned into a glyph path, filled in the colour and outlined in opaque black; with
// `withShadow` non-zero a black copy in the text's alpha is filled first, 2 pixels right and down.
// Only the low 8 bits of `red`, `green`, `blue` and `alpha` count.
void DrawOutlinedText(gdip::GpGraphics* graphics, int32_t red, int32_t green, int32_t blue, int32_t alpha,
                      const char* text, const wchar_t* familyName, int style, float emSize,
                      const gdip::Rect& layoutRect, int withShadow, int32_t vAlignCode, int32_t hAlignCode);
