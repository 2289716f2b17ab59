// The stand-in dock: loads a docklet module, gives each docklet a window and an icon slot, implements
// the host functions and routes the docklet window's messages and clicks to the module's exports.
// dockhost.exe is a thin program around it; tests link it in directly (the host functions are then
// exported by the test executable itself, as the real dock exports them from its own).
#pragma once
#include <windows.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "host_api.h"
#include "host_recorder.h"
#include "dock_image.h"

namespace dockhost {

// The entry points of one loaded docklet module.
struct DockletModule {
  HMODULE module = nullptr;
  std::string path;
  std::string folder;  // ends with a backslash
  host_api::OnCreateFn onCreate = nullptr;
  host_api::OnDestroyFn onDestroy = nullptr;
  host_api::OnGetInformationFn onGetInformation = nullptr;
  host_api::OnSaveFn onSave = nullptr;
  host_api::OnProcessMessageFn onProcessMessage = nullptr;
  host_api::OnButtonClickFn onLeftButtonClick = nullptr;
  host_api::OnButtonClickFn onRightButtonClick = nullptr;
};

class DockletSlot;

class StandInDock {
 public:
  // Starts GDI+ for the process, as the real dock does. Only one dock may exist at a time.
  StandInDock();
  ~StandInDock();
  StandInDock(const StandInDock&) = delete;
  StandInDock& operator=(const StandInDock&) = delete;

  static StandInDock* Current();
  HostRecorder& Recorder() { return recorder_; }

  // Loads a docklet module (once per path) and resolves its entry points; null when it can't be loaded.
  const DockletModule* LoadModule(const std::string& modulePath);

  // Releases a module loaded by LoadModule (its docklets must be gone), as the dock unloads a docklet.
  void UnloadModule(const DockletModule* module);

  // Creates a docklet: its window, then OnCreate with the settings file and section (either may be
  // null, as for a docklet newly dropped on the dock). Returns the slot, owned by the dock.
  DockletSlot* AddDocklet(const DockletModule& module, const char* settingsFile, const char* section, int x = 100,
                          int y = 100);
  // OnDestroy, then the window goes. The slot pointer is invalid afterwards.
  void RemoveDocklet(DockletSlot* slot);
  const std::vector<std::unique_ptr<DockletSlot>>& Slots() const { return slots_; }
  DockletSlot* SlotOf(HWND window) const;

  // Message pumping for tests and the program: runs the thread's message loop for `milliseconds`, or
  // until `done` returns true (checked after every message and at least every 10 ms).
  void PumpFor(DWORD milliseconds);
  bool PumpUntil(const std::function<bool()>& done, DWORD timeoutMilliseconds);

  // Replaces DockletLoadGDIPlusImage's loader, so that a test can hand the docklet objects it watches.
  std::function<DockImage(const std::string& path)> imageLoader;

  // The folder DockletLoadGDIPlusImage resolves relative paths against (the dock's own folder).
  const std::string& OwnFolder() const { return ownFolder_; }

 private:
  HostRecorder recorder_;
  ULONG_PTR gdiplusToken_ = 0;
  std::string ownFolder_;
  std::vector<std::unique_ptr<DockletModule>> modules_;
  std::vector<std::unique_ptr<DockletSlot>> slots_;
};

// One docklet on the dock: its window (icon and label) and the instance pointer its module returned.
class DockletSlot {
 public:
  DockletSlot(const DockletModule& module, int x, int y);
  ~DockletSlot();
  DockletSlot(const DockletSlot&) = delete;
  DockletSlot& operator=(const DockletSlot&) = delete;

  HWND Window() const { return window_; }
  void* Instance() const { return instance_; }
  const DockletModule& Module() const { return module_; }

  void Create(const char* settingsFile, const char* section);
  void Save(const char* settingsFile, const char* section);
  void Destroy();

  // The clicks the dock turns into OnLeftButtonClick / OnRightButtonClick.
  BOOL LeftClick();
  BOOL RightClick();

  // What the dock shows for this docklet.
  void SetLabel(const std::string& label);
  void SetIcon(DockImage image, bool takeOwnership);
  const std::string& Label() const { return label_; }
  void StartAttentionAnimation();
  void SetMouseEffectLocked(bool locked) { mouseEffectLocked_ = locked; }
  bool MouseEffectLocked() const { return mouseEffectLocked_; }

  // What the dock shows for this docklet, drawn over `background` (ARGB).
  RecordedImage View(uint32_t background) const;

  LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam);
  // Called by the window procedure as soon as the window exists (before CreateWindowEx returns).
  void AttachWindow(HWND window) { window_ = window; }

 private:
  void Repaint();
  void DrawView(gdip::GpGraphics* graphics) const;

  const DockletModule& module_;
  HWND window_ = nullptr;
  void* instance_ = nullptr;
  bool created_ = false;
  std::string label_;
  OwnedImage icon_;
  bool mouseEffectLocked_ = false;
  int attentionStep_ = 0;
  int baseY_ = 0;
};

}  // namespace dockhost
