// The configuration dialogs as a user meets them: the real postwren.dll in the stand-in dock, a right
// click, the menu driven with the keyboard, then the dialog driven from a second thread.
#pragma once
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "dialog_driver.h"
#include "dialog_entries.h"
#include "dock_fixture.h"
#include "image_pixels.h"
#include "resource_ids.h"
#include "settings_section.h"

using dialog_driver::Dialog;
using dialog_driver::Entry;
using dialog_driver::EntryInfo;
using dialog_driver::InfoOf;

class ConfigDialogTest : public DockFixture {
 protected:
  void SetUp() override;

  // A docklet whose settings section holds `values` (with no accounts unless they say so).
  dockhost::DockletSlot* AddWithSettings(const SettingsValues& values);
  // Right-clicks the docklet, chooses the entry in the menu and runs `user` on the dialog it opens,
  // from a second thread; returns when the right click has returned.
  void Open(dockhost::DockletSlot* slot, Entry entry, const std::function<void(const Dialog& dialog)>& user);
  // Pumps until the running check (the one creation starts, say) has ended and painted.
  void WaitForCheckEnd(dockhost::DockletSlot* slot);
  // The number of images the docklet has handed to the dock so far.
  size_t ImagesHanded(dockhost::DockletSlot* slot) const;
  // A file in the test's folder holding a PNG of one colour; returns its path.
  std::string SolidPng(const std::string& name, uint32_t argb, int width = 16, int height = 16);
  std::string ReadKey(const char* key) const;

  // What a file chooser showed when it opened: its file name box and the file type shown first.
  struct ChooserSeen {
    bool seen = false;
    std::string fileName;
    std::string fileType;
  };
  // Answers the file chooser of this caption with `path` (or cancels it when `path` is empty).
  static ChooserSeen AnswerFileChooser(const char* caption, const std::string& path);
  // The dock's image browser.
  static ChooserSeen AnswerImageBrowser(const std::string& path) { return AnswerFileChooser("Choose an image", path); }

  std::string folder_;
  std::string settingsFile_;
};
