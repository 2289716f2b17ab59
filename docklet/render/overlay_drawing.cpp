/*
 * Turns an overlay key into GDI+ objects once and paints them as often as needed. OverlayDrawing
 * converts the count and font name to UTF-16, then builds either outlined glyph paths or plain
 * text, depending on the key's placement mode. The outlined kind does its text layout while being
 * built, whereas the plain kind keeps the string and lays it out at each painting. Painting
 * changes none of the stored objects.
 */
#include "overlay_drawing.h"

#include <cstring>
#include <new>

namespace render {
namespace {

// An unknown code skips its setter, so that axis keeps the format's default alignment.
void ApplyAlignmentCodes(gdip::GpStringFormat* format, int32_t vAlignCode, int32_t hAlignCode) {
  if (auto alignment = StringAlignmentForCode(hAlignCode))
    gdip::GdipSetStringFormatAlign(format, static_cast<gdip::StringAlignment>(*alignment));
  if (auto lineAlignment = StringAlignmentForCode(vAlignCode))
    gdip::GdipSetStringFormatLineAlign(format, static_cast<gdip::StringAlignment>(*lineAlignment));
}

}  // namespace

void WidenText(const char* text, size_t length, wchar_t* wide, int wideSize) {
  wide[0] = L'\0';
  if (!text || wideSize <= 1) return;
  // The source may fill its buffer without a terminator, so the search for one stops at the given
  // length.
  length = strnlen(text, length);
  if (length == 0) return;
  // With an explicit length the conversion writes no terminator, so one slot is held back for it.
  // "12" yields written = 2 and the terminator goes to wide[2]; a failed conversion returns 0 and
  // leaves an empty string.
  int written = MultiByteToWideChar(CP_ACP, 0, text, static_cast<int>(length), wide, wideSize - 1);
  wide[written > 0 ? written : 0] = L'\0';
}

OutlinedText::OutlinedText(int32_t red, int32_t green, int32_t blue, int32_t alpha, const wchar_t* text,
                           const wchar_t* familyName, int style, float emSize, const gdip::Rect& layoutRect,
                           int withShadow, int32_t vAlignCode, int32_t hAlignCode)
    : withShadow_(withShadow != 0) {
  // Statuses are not acted upon: a family that isn't installed leaves both paths without glyphs.
  gdip::GdipCreateFontFamilyFromName(familyName, nullptr, family_.Out());
  gdip::GdipCreateSolidFill(ShadowArgb(alpha), shadowBrush_.Out());
  gdip::GdipCreateSolidFill(TextArgb(red, green, blue, alpha), textBrush_.Out());
  gdip::GdipCreatePen1(kOutlineArgb, kOutlineWidth, gdip::UnitWorld, outlinePen_.Out());
  gdip::GdipCreatePath(gdip::FillModeAlternate, textPath_.Out());
  gdip::GdipCreateStringFormat(0, LANG_NEUTRAL, format_.Out());
  // The alignment must be set before the text is added to a path, because the glyph positions are
  // fixed at that moment.
  ApplyAlignmentCodes(format_.Get(), vAlignCode, hAlignCode);
  // The path holds the glyph outlines themselves, so neither the text nor the layout rectangle is
  // needed after construction.
  gdip::GdipAddPathStringI(textPath_.Get(), text, -1, family_.Get(), style, emSize, &layoutRect, format_.Get());
  gdip::GdipCreatePath(gdip::FillModeAlternate, shadowPath_.Out());
  if (withShadow_) {
    // Only the corner moves and the size stays, so the shadow shifts equally under every
    // alignment: (0, 0, 128, 128) becomes (2, 2, 128, 128).
    const gdip::Rect shadowRect(layoutRect.X + kShadowOffset, layoutRect.Y + kShadowOffset, layoutRect.Width,
                                layoutRect.Height);
    gdip::GdipAddPathStringI(shadowPath_.Get(), text, -1, family_.Get(), style, emSize, &shadowRect, format_.Get());
  }
}

void OutlinedText::Paint(gdip::GpGraphics* graphics) const {
  if (withShadow_) gdip::GdipFillPath(graphics, shadowBrush_.Get(), shadowPath_.Get());
  gdip::GdipFillPath(graphics, textBrush_.Get(), textPath_.Get());
  // The pen is centred on the glyph edge, half of its width falling inside. Drawn last, that inner
  // half isn't covered by the fill.
  gdip::GdipDrawPath(graphics, outlinePen_.Get(), textPath_.Get());
}

PlainText::PlainText(const OverlayKey& key, const wchar_t* text, const wchar_t* familyName)
    : withShadow_(key.shadow != 0), xCoord_(key.xCoord), yCoord_(key.yCoord) {
  // The text is copied because Paint needs it after the caller's buffer is gone. Eleven characters
  // hold any int32_t in decimal, and the last element is kept for the terminator.
  wcsncpy(text_, text, 11);
  text_[11] = L'\0';
  gdip::GdipCreateSolidFill(ShadowArgb(key.alpha), shadowBrush_.Out());
  gdip::GdipCreateSolidFill(TextArgb(key.red, key.green, key.blue, key.alpha), textBrush_.Out());
  gdip::GdipCreateFontFamilyFromName(familyName, nullptr, family_.Out());
  // Points, not pixels: the canvas's resolution decides the size in pixels.
  if (family_)
    gdip::GdipCreateFont(family_.Get(), static_cast<float>(key.textSize), gdip::FontStyleBold, gdip::UnitPoint,
                         font_.Out());
}

void PlainText::Paint(gdip::GpGraphics* graphics) const {
  // The font stays null when the family wasn't found or the font couldn't be created; the count is
  // then left out.
  if (!font_) return;
  // A zero-sized layout rectangle makes its corner the text's origin, with no clipping or wrapping.
  if (withShadow_) {
    // The offset is added to the stored integers before the conversion (in 64 bits: no overflow).
    const gdip::RectF shadowOrigin(static_cast<float>(int64_t{xCoord_} + kShadowOffset),
                                   static_cast<float>(int64_t{yCoord_} + kShadowOffset), 0.0f, 0.0f);
    gdip::GdipDrawString(graphics, text_, -1, font_.Get(), &shadowOrigin, nullptr, shadowBrush_.Get());
  }
  const gdip::RectF origin(static_cast<float>(xCoord_), static_cast<float>(yCoord_), 0.0f, 0.0f);
  gdip::GdipDrawString(graphics, text_, -1, font_.Get(), &origin, nullptr, textBrush_.Get());
}

// Fills just one of the two pointers. If its allocation fails, both stay null and Paint draws
// nothing.
OverlayDrawing::OverlayDrawing(const OverlayKey& key) {
  char countText[12];
  FormatCount(key.total, countText);
  wchar_t wideCount[12];
  WidenText(countText, sizeof countText, wideCount, 12);
  wchar_t family[kPathSize];
  WidenText(key.fontName, sizeof key.fontName, family, kPathSize);
  if (key.useCoords) {
    plain_.reset(new (std::nothrow) PlainText(key, wideCount, family));
  } else {
    // The layout area is the whole canvas, so the alignment codes place the count against the
    // icon's edges or centre.
    const gdip::Rect wholeCanvas(0, 0, kIconSize, kIconSize);
    outlined_.reset(new (std::nothrow) OutlinedText(key.red, key.green, key.blue, key.alpha, wideCount, family,
                                                    gdip::FontStyleRegular, static_cast<float>(key.textSize),
                                                    wholeCanvas, key.shadow, key.vAlign, key.hAlign));
  }
}

void OverlayDrawing::Paint(gdip::GpGraphics* graphics) const {
  if (outlined_) outlined_->Paint(graphics);
  if (plain_) plain_->Paint(graphics);
}

}  // namespace render
