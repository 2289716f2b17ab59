// Held across every modal loop that runs inside the docklet (the menu, a dialog, a message box). The
// dock goes on dispatching its own messages through such a loop, so it may destroy the instance and
// unload this module before the loop returns. The scope keeps the module mapped for as long as the
// loop may return into it, and leaves freeing a destroyed record to the outermost scope.
#pragma once
#include <windows.h>

#include "win_resources.h"

struct DockletInstance;

class ModalScope {
 public:
  explicit ModalScope(DockletInstance& instance);
  ~ModalScope();
  ModalScope(const ModalScope&) = delete;
  ModalScope& operator=(const ModalScope&) = delete;

  // False once the instance was destroyed while the loop ran: nothing of it may be touched any more.
  bool InstanceAlive() const;

 private:
  DockletInstance& instance_;
  win::UniqueModule module_;
};
