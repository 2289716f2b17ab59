// dockhost.exe: a small dock for one or more docklets of one module, for developers and tests.
//   dockhost.exe [--settings FILE] [--section NAME] [--docklets N] [--record DIR] [--run-for MS]
//                [--snapshot FILE] [--print-labels] MODULE
// With --docklets N the sections are NAME, NAME2, ... NAMEN. On exit (window closed, "Close the dock",
// or --run-for elapsed) every docklet is saved to the settings file and destroyed.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "image_pixels.h"
#include "stand_in_dock.h"

namespace {

// A runFor of 0 means running until the dock is closed. An empty settingsFile means that docklets
// get null pointers and nothing is saved.
struct Options {
  std::string module;
  std::string settingsFile;
  std::string section = "Docklet";
  int docklets = 1;
  std::string recordFolder;
  DWORD runFor = 0;
  std::string snapshot;
  bool printLabels = false;
};

bool Parse(int argc, char** argv, Options& options) {
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    // Takes the next argument and moves `i` past it, so the loop does not read it again as an
    // option. It fails at the end of the line; a value that starts with '-' is accepted.
    auto value = [&](std::string& out) {
      if (i + 1 >= argc) return false;
      out = argv[++i];
      return true;
    };
    std::string number;
    if (arg == "--settings") {
      if (!value(options.settingsFile)) return false;
    } else if (arg == "--section") {
      if (!value(options.section)) return false;
    } else if (arg == "--record") {
      if (!value(options.recordFolder)) return false;
    } else if (arg == "--snapshot") {
      if (!value(options.snapshot)) return false;
    } else if (arg == "--run-for") {
      if (!value(number)) return false;
      // Text that is not a number gives 0, the same as no limit.
      options.runFor = static_cast<DWORD>(std::strtoul(number.c_str(), nullptr, 10));
    } else if (arg == "--docklets") {
      if (!value(number)) return false;
      // atoi gives 0 for text without a number, so "0", "-3" and "x" all become 1.
      options.docklets = std::max(1, std::atoi(number.c_str()));
    } else if (arg == "--print-labels") {
      options.printLabels = true;
    } else if (!arg.empty() && arg[0] != '-' && options.module.empty()) {
      // The first bare argument is the module; a second one ends in the failure below.
      options.module = arg;
    } else {
      return false;
    }
  }
  return !options.module.empty();
}

// With "Docklet", the indexes 0, 1 and 2 give "Docklet", "Docklet2" and "Docklet3".
std::string SectionName(const Options& options, int index) {
  return index == 0 ? options.section : options.section + std::to_string(index + 1);
}

// Writes the docklets' views side by side over a mid-grey background.
void WriteSnapshot(dockhost::StandInDock& dock, const std::string& path) {
  dockhost::RecordedImage sheet;
  for (const auto& slot : dock.Slots()) {
    dockhost::RecordedImage view = slot->View(0xFF6F7A86);
    if (sheet.argb.empty()) {
      sheet.height = view.height;
    }
    // Each round copies the sheet so far and the next view into a wider one, so the width grows
    // from 200 to 400 to 600. In the first round sheet.width is 0 and just the view is copied.
    // Both must have the same height, which holds because View draws at one fixed size.
    dockhost::RecordedImage joined;
    joined.width = sheet.width + view.width;
    joined.height = view.height;
    joined.argb.resize(static_cast<size_t>(joined.width) * joined.height);
    for (int y = 0; y < joined.height; ++y) {
      for (int x = 0; x < sheet.width; ++x) joined.argb[static_cast<size_t>(y) * joined.width + x] = sheet.At(x, y);
      for (int x = 0; x < view.width; ++x)
        joined.argb[static_cast<size_t>(y) * joined.width + sheet.width + x] = view.At(x, y);
    }
    sheet = std::move(joined);
  }
  dockhost::WritePng(sheet, dockhost::Widen(path));
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (!Parse(argc, argv, options)) {
    std::fprintf(stderr,
                 "usage: dockhost [--settings FILE] [--section NAME] [--docklets N] [--record DIR] [--run-for MS]\n"
                 "                [--snapshot FILE] [--print-labels] MODULE\n");
    return 2;
  }
  dockhost::StandInDock dock;
  // Set before the module loads, so that the log covers its host calls from the start.
  if (!options.recordFolder.empty()) dock.Recorder().WriteTo(options.recordFolder);
  const dockhost::DockletModule* module = dock.LoadModule(options.module);
  if (!module || !module->onCreate) {
    std::fprintf(stderr, "dockhost: cannot load the docklet module %s (error %lu)\n", options.module.c_str(),
                 GetLastError());
    return 1;
  }

  const char* settings = options.settingsFile.empty() ? nullptr : options.settingsFile.c_str();
  std::vector<std::string> sections;
  // All names exist before the first docklet is added, so growth of the vector cannot move strings
  // whose pointers OnCreate was given.
  for (int i = 0; i < options.docklets; ++i) sections.push_back(SectionName(options, i));
  // A step of 210 leaves 10 pixels between windows 200 wide: x is 60, 270, 480.
  for (int i = 0; i < options.docklets; ++i)
    dock.AddDocklet(*module, settings, settings ? sections[static_cast<size_t>(i)].c_str() : nullptr, 60 + i * 210, 60);

  if (options.runFor) {
    dock.PumpFor(options.runFor);
  } else {
    MSG message;
    // GetMessage gives 0 for WM_QUIT and -1 for an error; both end the loop.
    while (GetMessageA(&message, nullptr, 0, 0) > 0) {
      TranslateMessage(&message);
      DispatchMessageA(&message);
    }
  }

  // Saving comes before removal, since Save does nothing once a slot is destroyed. Slots keep the
  // order in which they were added, so slot i belongs to sections[i].
  if (settings)
    for (size_t i = 0; i < dock.Slots().size(); ++i) dock.Slots()[i]->Save(settings, sections[i].c_str());
  if (!options.snapshot.empty()) WriteSnapshot(dock, options.snapshot);
  while (!dock.Slots().empty()) dock.RemoveDocklet(dock.Slots().back().get());

  if (options.printLabels) {
    // Read after the docklets are gone, so labels set during OnDestroy are printed too.
    for (const std::string& label : dock.Recorder().Labels()) std::printf("label: %s\n", label.c_str());
    std::fflush(stdout);
  }
  return 0;
}
