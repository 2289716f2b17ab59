// screenshots.exe: the docklet in the stand-in dock, each scene of the interface opened, driven and
// captured as a PNG.
//   screenshots.exe --settings FILE --out FOLDER [--only NAME] MODULE
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "scenes.h"

namespace {

// The groups keep their order, menu and previewer scenes first, and main runs them in that order.
std::vector<Scene> AllScenes() {
  std::vector<Scene> scenes;
  for (auto group : {&MenuAndPreviewerScenes, &ConfigDialogScenes})
    for (Scene& scene : group()) scenes.push_back(std::move(scene));
  return scenes;
}

}  // namespace

int main(int argc, char** argv) {
  std::string settings, out, only, module;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--settings" && i + 1 < argc) {
      settings = argv[++i];
    } else if (arg == "--out" && i + 1 < argc) {
      out = argv[++i];
    } else if (arg == "--only" && i + 1 < argc) {
      only = argv[++i];
    } else {
      module = arg;
    }
  }
  if (settings.empty() || out.empty() || module.empty()) {
    std::fprintf(stderr, "usage: screenshots --settings FILE --out FOLDER [--only NAME] MODULE\n");
    return 2;
  }
  if (out.back() != '\\') out += '\\';
  CreateDirectoryA(out.c_str(), nullptr);

  dockhost::StandInDock dock;
  const dockhost::DockletModule* loaded = dock.LoadModule(module);
  if (!loaded) {
    std::fprintf(stderr, "screenshots: cannot load %s\n", module.c_str());
    return 1;
  }
  dockhost::DockletSlot* slot = dock.AddDocklet(*loaded, settings.c_str(), "Docklet", 60, 60);
  // The first check has stored the accounts' lines once the label left "Checking...".
  dock.PumpUntil([&] { return dock.Recorder().Labels(slot->Window()).size() >= 2; }, 30000);
  dock.PumpFor(300);

  SceneContext context{dock, *slot, settings, out, {}, {}};
  int status = 0;
  for (const Scene& scene : AllScenes()) {
    if (!only.empty() && only != scene.name) continue;
    const size_t before = context.written.size();
    context.scene = scene.name;
    scene.run(context);
    dock.PumpFor(200);
    if (context.written.size() == before) {
      std::fprintf(stderr, "screenshots: scene %s captured nothing\n", scene.name.c_str());
      status = 1;
    }
  }
  for (const std::string& path : context.written) std::printf("%s\n", path.c_str());
  std::fflush(stdout);
  while (!dock.Slots().empty()) dock.RemoveDocklet(dock.Slots().back().get());
  return status;
}
