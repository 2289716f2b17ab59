// The per-instance record of one docklet on the dock. The dock keeps only the pointer that OnCreate
// returns and hands it back to every export; dialogs keep it as their window property "lpData".
// Everything in it is used on the dock's user-interface thread only: a running check shares nothing
// with it but its CheckExchange.
#pragma once
#include <windows.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "address_change_watch.h"
#include "icon_composer.h"
#include "library_bindings.h"
#include "settings.h"
#include "win_resources.h"

struct CheckSession;  // the state a running check shares with its worker thread (check/)
class WatchSet;       // the accounts' push watches (check/watch_set.h)

struct DockletInstance {
  DockletInstance() = default;
  // Wipes the passwords and tokens the record held.
  ~DockletInstance();
  DockletInstance(const DockletInstance&) = delete;
  DockletInstance& operator=(const DockletInstance&) = delete;

  HWND hwndDocklet = nullptr;
  HINSTANCE hInstance = nullptr;
  // The settings file and section the dock named at creation (empty without them), where a rotated
  // refresh token is written at once (StoreSettingsNow), outside the dock's saves.
  std::string settingsFile;
  std::string settingsSection;

  // The animation strip, the next frame to draw and the count overlay's kept drawing objects.
  render::IconState icon;

  std::vector<MailAccount> accounts;
  uint32_t nextAccountId = 1;

  SoundPlayer soundPlayer;
  MailLibrary mailLibrary;

  DockletSettings settings = DefaultSettings();
  LabelSet labels = DefaultLabels();
  uint32_t checkInterval = 60000;

  // The running check, or null when none runs.
  CheckSession* worker = nullptr;
  // Hidden message-only window through which the worker's answers and the watches' and the network's
  // notices reach the user-interface thread.
  win::UniqueWindow notifyWindow;
  // One push watch per account; made and destroyed by check code (its deleter), null without it.
  std::unique_ptr<WatchSet, void (*)(WatchSet*)> watches{nullptr, nullptr};
  // Accounts whose change was announced while a check ran: checked once it ends.
  std::vector<uint32_t> pendingChecks;
  // A hidden top-level window that hears resume from sleep (broadcasts reach top-level windows only).
  win::UniqueWindow powerWindow;
  // The system's address-change notice (the network came back), posted to the notify window.
  AddressChangeWatch addressChanges;
  // The modal loops (menu, dialogs, message boxes) now running for the instance (modal_scope.h): a
  // destruction inside one tears everything down but leaves freeing the record to the outermost loop.
  int nestedDispatch = 0;
  bool destroyPending = false;
  // The context menu is on screen (a destruction meanwhile ends it).
  bool menuOpen = false;
  HWND previewerWindow = nullptr;
  bool newMailArrived = false;

  // Appends a fresh account with its own identity and returns it.
  MailAccount& AddAccount() {
    accounts.push_back(NewMailAccount(nextAccountId++));
    return accounts.back();
  }
};

// Writes the whole section now, as the dock's save does (the same DPAPI protection): a refresh token
// the provider rotated must not wait for the dock's next save, since the one the file holds is used up.
// The whole section rather than one key, because the accounts' numbers in the file are those of the
// last save, and the accounts dialog may have added or removed accounts since. Nothing without a file.
void StoreSettingsNow(const DockletInstance& instance);

// Timer ids on the docklet's window.
constexpr UINT_PTR kCheckTimerId = 20196;
constexpr UINT_PTR kSoundWatchTimerId = 30301;
constexpr UINT_PTR kAnimationTimerId = 65432;

// The instance's icon afresh, for its window, settings and total: the picture for the total, or the
// next frame of the strip (which stops AnimationTimer at the end of a pass with `animateOnce`).
void ComposeStaticIcon(DockletInstance& instance);
void ComposeAnimationFrame(DockletInstance& instance);
