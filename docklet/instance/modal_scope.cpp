#include "modal_scope.h"

#include "instance.h"
#include "library_bindings.h"

namespace {

// An address inside this module, to take a reference to it by.
void InThisModule() {}

}  // namespace

ModalScope::ModalScope(DockletInstance& instance)
    : instance_(instance), module_(PinModuleAt(reinterpret_cast<const void*>(&InThisModule))) {
  ++instance_.nestedDispatch;
}

ModalScope::~ModalScope() {
  --instance_.nestedDispatch;
  if (!instance_.destroyPending) return;
  if (instance_.nestedDispatch == 0) delete &instance_;  // destroyed meanwhile: the outermost loop frees it
  // The dock may have released the module already, and this code returns into it: the reference is
  // kept for the rest of the process.
  module_.release();
}

bool ModalScope::InstanceAlive() const { return !instance_.destroyPending; }
