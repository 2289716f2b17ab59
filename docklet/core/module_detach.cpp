// The module's DllMain: when the dock unloads the docklet, the thread that unloads it leaves the
// module's runtime as if it ended.
//
// The static runtime (winpthreads, pulled in by libstdc++ and the unwinder) keeps a record with an
// event and a duplicated thread handle for every thread that calls into it; the record of the thread
// that loads the module is made during the load itself (the unwinder's frame registration runs a
// once-initialisation). Records are released on the DLL_THREAD_DETACH notification of their thread,
// which never comes for a thread that outlives the module: each load and unload on the dock's thread
// would leave two handles behind. Calling the module's own thread callbacks with DLL_THREAD_DETACH
// for the unloading thread before the module goes releases that thread's record, as a thread exit
// would. Other threads that called in (check workers) end while the module is pinned by them, so
// they get their notification from the system.
#include <windows.h>

namespace {

void DetachThisThreadFromRuntime(HINSTANCE module) {
  // The module handle is the address the image is mapped at.
  const auto* base = reinterpret_cast<const BYTE*>(module);
  const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
  const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
  const IMAGE_DATA_DIRECTORY& entry = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_TLS];
  if (entry.VirtualAddress == 0 || entry.Size < sizeof(IMAGE_TLS_DIRECTORY)) return;
  const auto* tls = reinterpret_cast<const IMAGE_TLS_DIRECTORY*>(base + entry.VirtualAddress);
  // AddressOfCallBacks is an address in the loaded image, relocated like any other pointer.
  const auto* callback = reinterpret_cast<const PIMAGE_TLS_CALLBACK*>(tls->AddressOfCallBacks);
  for (; callback && *callback; ++callback) (*callback)(module, DLL_THREAD_DETACH, nullptr);
}

}  // namespace

extern "C" BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, LPVOID reserved) {
  // Only on FreeLibrary (reserved null): at process exit the runtime's records go with the process.
  if (reason == DLL_PROCESS_DETACH && reserved == nullptr) DetachThisThreadFromRuntime(module);
  return TRUE;
}
