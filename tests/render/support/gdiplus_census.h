// Counts the GDI+ objects this executable creates and deletes. While a census lives, the executable's
// import entries for the GDI+ functions that create or delete an object point at counting versions
// that call the real ones. Everything linked into the executable (the docklet code, the stand-in dock)
// is counted, and so is every module named to the census (the real postwren.dll, say); any other
// DLL it loads is not.
#pragma once
#include <windows.h>

#include <vector>

namespace render_test {

enum class GdiPlusKind { kImage, kGraphics, kBrush, kPen, kFontFamily, kFont, kPath, kStringFormat };
constexpr int kGdiPlusKinds = 8;
const char* GdiPlusKindName(GdiPlusKind kind);

struct GdiPlusTally {
  long created[kGdiPlusKinds] = {};
  long deleted[kGdiPlusKinds] = {};

  long Created(GdiPlusKind kind) const { return created[static_cast<int>(kind)]; }
  long Deleted(GdiPlusKind kind) const { return deleted[static_cast<int>(kind)]; }
  long TotalCreated() const;
  long TotalDeleted() const;
};
// What happened between two tallies.
GdiPlusTally operator-(const GdiPlusTally& later, const GdiPlusTally& earlier);

class GdiPlusCensus {
 public:
  // Redirects the imports of the executable and of `alsoCounted`; only one census may live at a time.
  explicit GdiPlusCensus(std::vector<HMODULE> alsoCounted = {});
  // Puts the imports back.
  ~GdiPlusCensus();
  GdiPlusCensus(const GdiPlusCensus&) = delete;
  GdiPlusCensus& operator=(const GdiPlusCensus&) = delete;

  // False when the executable's GDI+ imports could not be redirected (then nothing is counted).
  bool Active() const { return redirected_ > 0; }
  // Successful creations and deletions of non-null objects since the census began.
  GdiPlusTally Tally() const;

 private:
  std::vector<HMODULE> modules_;
  int redirected_ = 0;
};

}  // namespace render_test
