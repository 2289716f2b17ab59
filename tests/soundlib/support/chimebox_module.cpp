/*
 * Loads the library and looks up its two exports by name. A failed load or lookup leaves a null
 * pointer, which Bound() reports, so check it before calling Play or Stop.
 */
#include "chimebox_module.h"

#include "alsa_capture.h"

ChimeboxModule::ChimeboxModule(const std::string& path) : module_(LoadLibraryA(path.c_str())) {
  if (!module_) return;
  play_ = reinterpret_cast<PlayFn>(GetProcAddress(module_, "PlaySound"));
  stop_ = reinterpret_cast<StopFn>(GetProcAddress(module_, "StopSound"));
}

void ChimeboxModule::Release() {
  if (module_) FreeLibrary(module_);
  module_ = nullptr;
  play_ = nullptr;
  stop_ = nullptr;
}

bool IsMapped(HMODULE module) {
  HMODULE found = nullptr;
  // The handle serves as an address inside the module, and the reference count is left alone, so
  // asking does not keep the module loaded.
  return GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                            reinterpret_cast<LPCSTR>(module), &found) &&
         found == module;
}

bool WaitUntilUnmapped(HMODULE module, DWORD timeoutMs) {
  return WaitFor([&] { return !IsMapped(module); }, timeoutMs);
}
