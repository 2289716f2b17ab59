/*
 * Counts GDI+ objects by kind by swapping function addresses in the import tables of loaded
 * modules. A static table ties a GDI+ function's name to a counting wrapper and to the variable
 * through which that wrapper reaches the real function. The census constructor looks up the real
 * addresses, then writes the wrappers over matching import slots; the destructor reverses this.
 * The wrappers are static functions with no census to refer to, so the counts live in file-wide
 * arrays that a new census sets to zero.
 */
#include "gdiplus_census.h"

#include <cstring>
#include <utility>

#include "gdiplus_flat.h"

namespace render_test {
namespace {

// Indexed by GdiPlusKind. Wrappers run on whichever thread calls GDI+, hence the interlocked
// increments.
volatile LONG gCreated[kGdiPlusKinds];
volatile LONG gDeleted[kGdiPlusKinds];

// Slot keeps functions with the same signature apart: without it they would share one `original`
// and one `kind`.
template <typename Fn, int Slot>
struct Counting;

// A creation counts when it succeeds; a deletion when it is given an object.
template <typename... A, int Slot>
struct Counting<gdip::GpStatus(WINGDIPAPI*)(A...), Slot> {
  static inline gdip::GpStatus(WINGDIPAPI* original)(A...) = nullptr;
  static inline GdiPlusKind kind = GdiPlusKind::kImage;

  static gdip::GpStatus WINGDIPAPI Create(A... args) {
    const gdip::GpStatus status = original(args...);
    if (status == gdip::Ok) InterlockedIncrement(&gCreated[static_cast<int>(kind)]);
    return status;
  }
  template <typename Object>
  static gdip::GpStatus WINGDIPAPI Delete(Object* object) {
    // Counted before the call, whatever status it then returns.
    if (object) InterlockedIncrement(&gDeleted[static_cast<int>(kind)]);
    return original(object);
  }
};

struct Redirect {
  const char* name;
  void* counting;
  // Points at the wrapper's static `original`, so writing through it tells the wrapper where to
  // forward.
  void** original;
};

// The unnamed function pointer only supplies the signature; the address to call is looked up later
// by name.
template <int Slot, typename Fn>
Redirect Creation(const char* name, Fn, GdiPlusKind kind) {
  using C = Counting<Fn, Slot>;
  C::kind = kind;
  return {name, reinterpret_cast<void*>(&C::Create), reinterpret_cast<void**>(&C::original)};
}

template <int Slot, typename Object>
Redirect Deletion(const char* name, gdip::GpStatus(WINGDIPAPI*)(Object*), GdiPlusKind kind) {
  using C = Counting<gdip::GpStatus(WINGDIPAPI*)(Object*), Slot>;
  C::kind = kind;
  return {name, reinterpret_cast<void*>(&C::template Delete<Object>), reinterpret_cast<void**>(&C::original)};
}

#define CREATION(slot, fn, kind) Creation<slot>(#fn, &gdip::fn, GdiPlusKind::k##kind)
#define DELETION(slot, fn, kind) Deletion<slot>(#fn, &gdip::fn, GdiPlusKind::k##kind)

const Redirect* Redirects(int& count) {
  // Building the table also sets each wrapper's kind. Slot numbers need only be unique, not in
  // order, as 28 among the creations shows.
  static const Redirect kRedirects[] = {
      CREATION(0, GdipCreateBitmapFromScan0, Image),
      CREATION(1, GdipLoadImageFromFile, Image),
      CREATION(2, GdipLoadImageFromStream, Image),
      CREATION(3, GdipCreateBitmapFromFile, Image),
      CREATION(4, GdipCloneImage, Image),
      CREATION(5, GdipCloneBitmapAreaI, Image),
      CREATION(6, GdipCloneBitmapArea, Image),
      CREATION(7, GdipGetImageGraphicsContext, Graphics),
      CREATION(8, GdipCreateFromHDC, Graphics),
      CREATION(9, GdipCreateSolidFill, Brush),
      CREATION(10, GdipCloneBrush, Brush),
      CREATION(11, GdipCreatePen1, Pen),
      CREATION(12, GdipCreateFontFamilyFromName, FontFamily),
      CREATION(13, GdipCloneFontFamily, FontFamily),
      CREATION(14, GdipCreateFont, Font),
      CREATION(15, GdipCreateFontFromDC, Font),
      CREATION(16, GdipCreatePath, Path),
      CREATION(17, GdipClonePath, Path),
      CREATION(18, GdipCreateStringFormat, StringFormat),
      CREATION(19, GdipCloneStringFormat, StringFormat),
      CREATION(28, GdipCreateFromHWND, Graphics),
      DELETION(20, GdipDisposeImage, Image),
      DELETION(21, GdipDeleteGraphics, Graphics),
      DELETION(22, GdipDeleteBrush, Brush),
      DELETION(23, GdipDeletePen, Pen),
      DELETION(24, GdipDeleteFontFamily, FontFamily),
      DELETION(25, GdipDeleteFont, Font),
      DELETION(26, GdipDeletePath, Path),
      DELETION(27, GdipDeleteStringFormat, StringFormat),
  };
  count = static_cast<int>(sizeof kRedirects / sizeof kRedirects[0]);
  return kRedirects;
}

// A module's import address table entries for gdiplus.dll.
void** ImportSlots(HMODULE module, int& count) {
  count = 0;
  auto* base = reinterpret_cast<BYTE*>(module);
  auto* dos = reinterpret_cast<IMAGE_DOS_HEADER*>(base);
  auto* nt = reinterpret_cast<IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
  const IMAGE_DATA_DIRECTORY& directory = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
  if (!directory.VirtualAddress) return nullptr;
  for (auto* import = reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR*>(base + directory.VirtualAddress); import->Name;
       ++import) {
    if (lstrcmpiA(reinterpret_cast<const char*>(base + import->Name), "gdiplus.dll") != 0) continue;
    // The loader has filled this array with function addresses and a null entry ends it.
    auto** slots = reinterpret_cast<void**>(base + import->FirstThunk);
    while (slots[count]) ++count;
    return slots;
  }
  // The count is still 0 here, so callers' loops never touch the null pointer.
  return nullptr;
}

// Import slots may sit on a read-only page, so it is made writable for the one store. On false the
// slot is unchanged.
bool Swap(void** slot, void* value) {
  DWORD oldProtection = 0;
  if (!VirtualProtect(slot, sizeof *slot, PAGE_READWRITE, &oldProtection)) return false;
  *slot = value;
  VirtualProtect(slot, sizeof *slot, oldProtection, &oldProtection);
  return true;
}

}  // namespace

const char* GdiPlusKindName(GdiPlusKind kind) {
  // Must follow the order of GdiPlusKind: kFontFamily is 4 and picks "font family".
  static const char* const kNames[kGdiPlusKinds] = {"image",       "graphics", "brush", "pen",
                                                    "font family", "font",     "path",  "string format"};
  return kNames[static_cast<int>(kind)];
}

long GdiPlusTally::TotalCreated() const {
  long total = 0;
  for (long n : created) total += n;
  return total;
}

long GdiPlusTally::TotalDeleted() const {
  long total = 0;
  for (long n : deleted) total += n;
  return total;
}

GdiPlusTally operator-(const GdiPlusTally& later, const GdiPlusTally& earlier) {
  GdiPlusTally difference;
  for (int i = 0; i < kGdiPlusKinds; ++i) {
    difference.created[i] = later.created[i] - earlier.created[i];
    difference.deleted[i] = later.deleted[i] - earlier.deleted[i];
  }
  return difference;
}

GdiPlusCensus::GdiPlusCensus(std::vector<HMODULE> alsoCounted) : modules_(std::move(alsoCounted)) {
  for (int i = 0; i < kGdiPlusKinds; ++i) {
    gCreated[i] = 0;
    gDeleted[i] = 0;
  }
  // A module listed twice does no harm: on the second pass its slots hold wrappers and no longer
  // match an original.
  modules_.insert(modules_.begin(), GetModuleHandleA(nullptr));
  HMODULE gdiplus = GetModuleHandleA("gdiplus.dll");
  if (!gdiplus) return;
  int redirectCount = 0;
  const Redirect* redirects = Redirects(redirectCount);
  // Every original is set before the first slot changes, because another thread may call a wrapper
  // as soon as it is in place.
  for (int r = 0; r < redirectCount; ++r)
    *redirects[r].original = reinterpret_cast<void*>(GetProcAddress(gdiplus, redirects[r].name));
  for (HMODULE module : modules_) {
    int slotCount = 0;
    void** slots = ImportSlots(module, slotCount);
    for (int r = 0; r < redirectCount; ++r) {
      // GetProcAddress found no such export, so there is no address to match or forward to.
      if (!*redirects[r].original) continue;
      for (int s = 0; s < slotCount; ++s)
        if (slots[s] == *redirects[r].original && Swap(&slots[s], redirects[r].counting)) ++redirected_;
    }
  }
}

GdiPlusCensus::~GdiPlusCensus() {
  int redirectCount = 0;
  const Redirect* redirects = Redirects(redirectCount);
  // Reads the import tables again, so the modules must outlive the census. Only slots holding a
  // wrapper are restored.
  for (HMODULE module : modules_) {
    int slotCount = 0;
    void** slots = ImportSlots(module, slotCount);
    for (int r = 0; r < redirectCount; ++r)
      for (int s = 0; s < slotCount; ++s)
        if (slots[s] == redirects[r].counting) Swap(&slots[s], *redirects[r].original);
  }
}

GdiPlusTally GdiPlusCensus::Tally() const {
  GdiPlusTally tally;
  // Counters are read one by one, so calls on other threads can fall between two reads.
  for (int i = 0; i < kGdiPlusKinds; ++i) {
    tally.created[i] = gCreated[i];
    tally.deleted[i] = gDeleted[i];
  }
  return tally;
}

}  // namespace render_test
