// The configuration dialogs as a user meets them: the real postwren.dll in the stand-in dock, a right
// click, the menu driven with the keyboard, then the dialog driven from a second thread.
#pragma once
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "config_dialog_ids.h"
#include "dialog_driver_config.h"
#include "dock_fixture.h"
#include "settings_section.h"

// The menu entries that open a dialog.
enum class Entry { kAccounts, kBehaviour, kImages, kLabel, kAbout, kSmtp, kBlacklist };

struct EntryInfo {
  const char* name;
  const char* caption;
};
EntryInfo InfoOf(Entry entry);

class ConfigDialogTest : public DockFixture {
 protected:
  void SetUp() override;

  // A docklet whose settings section holds `values` (with no accounts unless they say so).
  dockhost::DockletSlot* AddWithSettings(const SettingsValues& values);
  // Right-clicks the docklet, chooses the entry in the menu and runs `user` on the dialog it opens,
  // from a second thread; returns when the right click has returned.
  void Open(dockhost::DockletSlot* slot, Entry entry, const std::function<void(HWND dialog)>& user);
  // The number of images the docklet has handed to the dock so far.
  size_t ImagesHanded(dockhost::DockletSlot* slot) const;
  // A file in the test's folder holding a PNG of one colour; returns its path.
  std::string SolidPng(const std::string& name, uint32_t argb, int width = 16, int height = 16);
  // Answers the dock's image browser ("Choose an image") with `path`, or cancels it when empty.
  static void AnswerImageBrowser(const std::string& path);
  // Answers a file chooser of this caption with `path` (or cancels it when empty); returns the text
  // its file name box showed when it opened and the filter it showed first.
  struct ChooserSeen {
    std::string fileName;
    std::string filter;
  };
  static ChooserSeen AnswerFileChooser(const char* caption, const std::string& path);

  std::string folder_;
  std::string settingsFile_;
};
