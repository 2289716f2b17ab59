// The docklet's context menu entries that open a dialog, and opening one as a user does: the menu
// driven with the keyboard, then the dialog waited for (from a driver thread, see dialog_driver.h).
#pragma once
#include <string>
#include <vector>

#include "dialog_driver.h"

namespace dialog_driver {

enum class Entry { kAccounts, kBehaviour, kImages, kLabel, kAbout, kSmtp, kBlacklist };
inline constexpr Entry kEntries[] = {Entry::kAccounts, Entry::kBehaviour, Entry::kImages,   Entry::kLabel,
                                     Entry::kAbout,    Entry::kSmtp,      Entry::kBlacklist};

struct EntryInfo {
  const char* name;
  std::vector<std::string> menuPath;  // item texts, from the main menu down
  const char* caption;
};
EntryInfo InfoOf(Entry entry);

// How far opening an entry got: the menu on screen, the entry chosen, the dialog it opened.
struct EntryOpening {
  bool menuShown = false;
  bool chosen = false;
  Dialog dialog;
};
// Waits for the context menu (which the caller's right click opens), chooses `entry` in it and waits
// for the dialog.
EntryOpening OpenEntry(Entry entry);

}  // namespace dialog_driver
