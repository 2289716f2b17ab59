#include "modal_scope.h"

#include "instance.h"
#include "lifecycle.h"

ModalScope::ModalScope(DockletInstance& instance) : instance_(instance) {
  GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS, reinterpret_cast<LPCSTR>(&FreeInstance), &module_);
  ++instance_.nestedDispatch;
}

ModalScope::~ModalScope() {
  --instance_.nestedDispatch;
  if (!instance_.destroyPending) {
    if (module_) FreeLibrary(module_);
    return;
  }
  if (instance_.nestedDispatch == 0) FreeInstance(&instance_);
  // The dock may have released the module already, and this code returns into it: the reference is
  // kept for the rest of the process.
}

bool ModalScope::InstanceAlive() const { return !instance_.destroyPending; }
