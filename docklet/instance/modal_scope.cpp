#include "modal_scope.h"

#include "instance.h"

namespace {

// An address inside this module, to take a reference to it by.
void InThisModule() {}

}  // namespace

ModalScope::ModalScope(DockletInstance& instance) : instance_(instance) {
  GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS, reinterpret_cast<LPCSTR>(&InThisModule), &module_);
  ++instance_.nestedDispatch;
}

ModalScope::~ModalScope() {
  --instance_.nestedDispatch;
  if (!instance_.destroyPending) {
    if (module_) FreeLibrary(module_);
    return;
  }
  if (instance_.nestedDispatch == 0) delete &instance_;  // destroyed meanwhile: the outermost loop frees it
  // The dock may have released the module already, and this code returns into it: the reference is
  // kept for the rest of the process.
}

bool ModalScope::InstanceAlive() const { return !instance_.destroyPending; }
