// The GDI+ objects one count overlay is drawn with. Building them and painting with them are separate
// steps, so that an overlay whose settings and count are unchanged can be painted again without
// building anything (see OverlayCache). Painting the same objects gives the same pixels.
#pragma once
#include <memory>

#include "gdiplus_objects.h"
#include "overlay_style.h"

namespace render {

// Alignment mode: glyph paths filled and outlined.
class OutlinedText {
 public:
  OutlinedText(int32_t red, int32_t green, int32_t blue, int32_t alpha, const wchar_t* text, const wchar_t* familyName,
               int style, float emSize, const gdip::Rect& layoutRect, int withShadow, int32_t vAlignCode,
               int32_t hAlignCode);
  // Shadow (fill only), then the text fill, then the black outline.
  void Paint(gdip::GpGraphics* graphics) const;

 private:
  bool withShadow_;
  FontFamilyObject family_;
  SolidFillObject shadowBrush_;
  SolidFillObject textBrush_;
  PenObject outlinePen_;
  StringFormatObject format_;
  PathObject textPath_;
  PathObject shadowPath_;
};

// Coordinate mode: plain bold text from a point, sized in points.
class PlainText {
 public:
  PlainText(const OverlayKey& key, const wchar_t* text, const wchar_t* familyName);
  void Paint(gdip::GpGraphics* graphics) const;

 private:
  bool withShadow_;
  int32_t xCoord_;
  int32_t yCoord_;
  wchar_t text_[12];
  SolidFillObject shadowBrush_;
  SolidFillObject textBrush_;
  FontFamilyObject family_;
  FontObject font_;
};

// The overlay for one key (settings and a total above 0), in the mode the key selects.
class OverlayDrawing {
 public:
  explicit OverlayDrawing(const OverlayKey& key);
  void Paint(gdip::GpGraphics* graphics) const;

 private:
  std::unique_ptr<OutlinedText> outlined_;
  std::unique_ptr<PlainText> plain_;
};

// 8-bit text of the system code page as UTF-16, cut to fit and always terminated. `length` bounds the
// source, which need not be terminated.
void WidenText(const char* text, size_t length, wchar_t* wide, int wideSize);

}  // namespace render
