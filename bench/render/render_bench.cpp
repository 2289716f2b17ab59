// The cost of one icon composition: time per call and GDI+ objects created per call, for an
// animation frame of the default strip with a count of 12 (what runs 20 times a second while new
// mail is announced) and for a static icon, with the overlay's drawing objects kept between calls
// (what the docklet does) and built afresh for every call (for comparison).
//
// Usage: render_bench.exe [calls per round]   (run under Wine from the build tree; see README.md)
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "gdiplus_census.h"
#include "gdiplus_flat.h"
#include "image_pixels.h"
#include "test_paths.h"
#include "instance.h"
#include "msvc_image.h"
#include "stopwatch.h"

namespace {

// The dock's side, reduced to what a composition needs: the dock keeps the last icon it was handed
// and loads pictures from files.
msvc_image::Owned gShownIcon;

using dockhost::Widen;

}  // namespace

extern "C" {
__declspec(dllexport) void __stdcall DockletSetImage(HWND, void* image, BOOL hostOwnsImage) {
  if (hostOwnsImage) gShownIcon.Reset(image);
}
__declspec(dllexport) void* __stdcall DockletLoadGDIPlusImage(char* path) {
  return path && *path ? msvc_image::LoadFile(Widen(path).c_str()) : nullptr;
}
}

namespace {

std::string ImagesFolder() { return test_paths::ExecutableFolder() + RENDER_BENCH_IMAGES_FROM_EXE + "\\"; }

std::vector<uint32_t> ShownPixels() { return dockhost::ReadPixels(gShownIcon.Native()).argb; }

struct Result {
  double medianMicroseconds = 0;
  double bestMicroseconds = 0;
  double objectsPerCall = 0;
  std::string objects;
  std::vector<uint32_t> lastIcon;
};

using Composition = void (*)(DockletInstance&, render::OverlayObjects);

void StaticIcon(DockletInstance& instance, render::OverlayObjects overlay) {
  render::ComposeStaticIcon(instance.hwndDocklet, instance.settings, TotalMessageCount(instance.accounts),
                            instance.icon, overlay);
}
void AnimationFrame(DockletInstance& instance, render::OverlayObjects overlay) {
  render::ComposeAnimationFrame(instance.hwndDocklet, instance.settings, TotalMessageCount(instance.accounts),
                                instance.icon, overlay);
}

Result Measure(DockletInstance& instance, Composition compose, render::OverlayObjects overlay, int calls) {
  constexpr int kRounds = 7;
  for (int i = 0; i < 50; ++i) compose(instance, overlay);  // warm: caches, fonts, the kept objects
  std::vector<double> perCall;
  Result result;
  render_test::GdiPlusTally tally;
  for (int round = 0; round < kRounds; ++round) {
    render_test::GdiPlusCensus census;
    const double start = NowMilliseconds();
    for (int i = 0; i < calls; ++i) compose(instance, overlay);
    perCall.push_back((NowMilliseconds() - start) / calls * 1e3);
    if (round == 0) tally = census.Tally();
  }
  std::sort(perCall.begin(), perCall.end());
  result.medianMicroseconds = perCall[kRounds / 2];
  result.bestMicroseconds = perCall.front();
  result.objectsPerCall = static_cast<double>(tally.TotalCreated()) / calls;
  for (int kind = 0; kind < render_test::kGdiPlusKinds; ++kind) {
    if (!tally.created[kind]) continue;
    char part[64];
    std::snprintf(part, sizeof part, "%s%s %g", result.objects.empty() ? "" : ", ",
                  render_test::GdiPlusKindName(static_cast<render_test::GdiPlusKind>(kind)),
                  static_cast<double>(tally.created[kind]) / calls);
    result.objects += part;
  }
  result.lastIcon = ShownPixels();
  return result;
}

void Report(const char* what, const Result& result) {
  std::printf("%-44s %9.1f %9.1f %8.1f   %s\n", what, result.medianMicroseconds, result.bestMicroseconds,
              result.objectsPerCall, result.objects.c_str());
}

}  // namespace

int main(int argc, char** argv) {
  const int calls = argc > 1 ? std::max(1, std::atoi(argv[1])) : 400;
  gdip::GdiplusStartupInput input{};
  input.GdiplusVersion = 1;
  ULONG_PTR token = 0;
  gdip::GdiplusStartup(&token, &input, nullptr);
  int status = 0;
  {
    const std::string images = ImagesFolder();
    auto instance = std::make_unique<DockletInstance>();
    CopyText(instance->settings.imageNoMail, (images + "web_postwren_1.png").c_str());
    CopyText(instance->settings.imageNewMail, (images + "web_postwren_2.png").c_str());
    instance->icon.animationImage.Reset(msvc_image::LoadFile(Widen(images + "mail_ani.png").c_str()));
    if (!instance->icon.animationImage) {
      std::fprintf(stderr, "no strip in %s\n", images.c_str());
      status = 1;
    } else {
      instance->AddAccount().messageCount = 5;
      instance->AddAccount().messageCount = 7;  // a total of 12
      std::printf("%d calls per round, 7 rounds; time per call in microseconds\n", calls);
      std::printf("%-44s %9s %9s %8s   %s\n", "composition", "median", "best", "objects", "GDI+ objects per call");
      using render::OverlayObjects;
      // Both kinds draw the same frame each round (the same number of calls from the same frame).
      const Result frameFresh = Measure(*instance, AnimationFrame, OverlayObjects::kFresh, calls);
      instance->icon.animationFrame = 0;
      const Result frameKept = Measure(*instance, AnimationFrame, OverlayObjects::kKept, calls);
      const Result staticFresh = Measure(*instance, StaticIcon, OverlayObjects::kFresh, calls);
      const Result staticKept = Measure(*instance, StaticIcon, OverlayObjects::kKept, calls);
      instance->accounts.clear();
      instance->icon.animationFrame = 0;
      const Result frameBare = Measure(*instance, AnimationFrame, OverlayObjects::kKept, calls);
      Report("ComposeAnimationFrame, count 12, fresh", frameFresh);
      Report("ComposeAnimationFrame, count 12, kept", frameKept);
      Report("ComposeStaticIcon, count 12, fresh", staticFresh);
      Report("ComposeStaticIcon, count 12, kept", staticKept);
      Report("ComposeAnimationFrame, no count", frameBare);
      const bool sameFrame = frameFresh.lastIcon == frameKept.lastIcon && !frameKept.lastIcon.empty();
      const bool sameStatic = staticFresh.lastIcon == staticKept.lastIcon && !staticKept.lastIcon.empty();
      std::printf("kept and fresh pixel-identical: animation frame %s, static icon %s\n", sameFrame ? "yes" : "NO",
                  sameStatic ? "yes" : "NO");
      if (!sameFrame || !sameStatic) status = 1;
    }
    instance.reset();
    gShownIcon.Reset();
  }
  gdip::GdiplusShutdown(token);
  return status;
}
