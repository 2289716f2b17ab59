// The per-instance record of one docklet on the dock. The dock keeps only the pointer that OnCreate
// returns and hands it back to every export.
#pragma once
#include <windows.h>

#include <cstdint>
#include <vector>

#include "library_bindings.h"
#include "msvc_image.h"
#include "overlay_cache.h"
#include "settings.h"
#include "sync.h"

struct CheckSession;  // the state a running check shares with its worker thread (check/)

struct DockletInstance {
  HWND hwndDocklet = nullptr;
  HINSTANCE hInstance = nullptr;

  // The animation strip and the index of the next frame to draw. Icon compositions may run on more
  // than one thread, so both are used only under animationLock.
  CriticalSection animationLock;
  msvc_image::Owned animationImage;
  uint32_t animationFrame = 0;
  // The count overlay's drawing objects, kept while the overlay settings and the count are unchanged.
  render::OverlayCache overlayCache;

  std::vector<MailAccount> accounts;
  uint32_t nextAccountId = 1;

  SoundPlayer soundPlayer;
  MailLibrary mailLibrary;

  DockletSettings settings = DefaultSettings();
  LabelSet labels = DefaultLabels();
  uint32_t checkInterval = 60000;

  // The running check, or null when none runs.
  CheckSession* worker = nullptr;
  // Hidden message-only window through which the worker's answers reach the user-interface thread.
  HWND notifyWindow = nullptr;
  // The modal loops (menu, dialogs, message boxes) now running for the instance (core/modal_scope.h): a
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

// Timer ids on the docklet's window.
constexpr UINT_PTR kCheckTimerId = 20196;
constexpr UINT_PTR kSoundWatchTimerId = 30301;
constexpr UINT_PTR kAnimationTimerId = 65432;
