// Screenshots of the docklet's user interface, taken in the stand-in dock under Xvfb (see
// scripts/dev.sh screenshots). A scene opens one piece of the interface through the docklet's real
// exports, drives it from a second thread as a user would, and captures what the screen shows.
#pragma once
#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "stand_in_dock.h"

struct SceneContext {
  dockhost::StandInDock& dock;
  dockhost::DockletSlot& slot;  // the docklet made from settingsFile
  std::string settingsFile;
  std::string outFolder;  // ends with a backslash
  std::string scene;      // the name of the scene running
  std::vector<std::string> written;

  // Captures `area` of the screen (screen pixels) into outFolder + scene + suffix + ".png"; false on
  // failure.
  bool Capture(RECT area, const std::string& suffix = "");
};

struct Scene {
  std::string name;
  // Runs on the dock's thread: calls the export that opens the interface (a modal call) while a
  // driver thread drives it and captures.
  std::function<void(SceneContext&)> run;
};

// The scenes of each part of the interface; main.cpp lists every group.
std::vector<Scene> MenuAndPreviewerScenes();
std::vector<Scene> ConfigDialogScenes();

// The smallest rectangle that holds the windows, widened by `margin` on each side; empty when none of
// them is a window.
RECT AreaAround(const std::vector<HWND>& windows, int margin = 12);
