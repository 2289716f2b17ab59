#include "library_bindings.h"

#include <atomic>
#include <string>

#include "win_resources.h"

namespace {

// How long the dock's thread waits for a library to load. A load that takes longer (a hanging
// network share, say) goes on without it; the instance then works as without that library.
constexpr DWORD kLoadWaitMs = 5000;

// No "missing DLL" message box from the system when a dependency can't be found; for this thread only,
// so that nothing else in the dock's process changes meanwhile.
constexpr DWORD kQuietErrors = SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX;

// What the caller and the loader thread share; the last of the two to let go deletes it.
struct LoadRequest {
  enum State { kLoading, kLoaded, kAbandoned };
  explicit LoadRequest(const char* p) : path(p) {}
  void Release() {
    if (references.fetch_sub(1, std::memory_order_acq_rel) == 1) delete this;
  }
  const std::string path;
  HMODULE module = nullptr;
  HMODULE pinnedDocklet = nullptr;  // the loader thread's reference to this module
  std::atomic<int> state{kLoading};
  std::atomic<int> references{2};
};

HMODULE LoadQuietly(const char* path) {
  DWORD previous = 0;
  const bool quiet = SetThreadErrorMode(kQuietErrors, &previous) != FALSE;
  HMODULE module = LoadLibraryA(path);
  if (quiet) SetThreadErrorMode(previous, nullptr);
  return module;
}

DWORD WINAPI LoadOnThisThread(void* parameter) {
  auto* request = static_cast<LoadRequest*>(parameter);
  request->module = LoadQuietly(request->path.c_str());
  // A caller that stopped waiting will never release what arrived late.
  if (request->state.exchange(LoadRequest::kLoaded, std::memory_order_acq_rel) == LoadRequest::kAbandoned &&
      request->module)
    FreeLibrary(request->module);
  request->Release();
  return 0;
}

// The thread's body, holding its own reference to this module, so that the dock may unload the
// docklet while a late load still runs.
DWORD WINAPI LoaderThread(void* parameter) {
  HMODULE docklet = static_cast<LoadRequest*>(parameter)->pinnedDocklet;
  LoadOnThisThread(parameter);
  if (docklet) FreeLibraryAndExitThread(docklet, 0);
  return 0;
}

// One export of an optional group: where its address goes, and its name.
template <typename Fn>
struct GroupExport {
  Fn& address;
  const char* name;
};
template <typename Fn>
GroupExport<Fn> Export(Fn& address, const char* name) {
  return {address, name};
}

// Looks up every export of a group that goes together; when one is missing, none is kept, so that a
// library never counts as offering half of what the docklet needs of it. True when all were found.
template <typename... Fns>
bool BindGroup(const LoadedLibrary& library, GroupExport<Fns>... exports) {
  ((exports.address = library.Find<Fns>(exports.name)), ...);
  const bool all = ((exports.address != nullptr) && ...);
  if (!all) ((exports.address = nullptr), ...);
  return all;
}

}  // namespace

win::UniqueModule PinModuleAt(const void* address) {
  HMODULE module = nullptr;
  if (address) GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS, static_cast<LPCSTR>(address), &module);
  return win::UniqueModule(module);
}

bool LoadedLibrary::Load(const char* path) {
  Reset();
  // The libraries' runtime keeps per-thread records of the thread that loads them, released when that
  // thread ends while the library is loaded. Loading on a short-lived thread of our own therefore leaves
  // nothing behind on the dock's thread when the library is released at destruction.
  auto* request = new LoadRequest(path);
  request->pinnedDocklet = PinModuleAt(reinterpret_cast<const void*>(&LoaderThread)).release();
  const win::UniqueHandle loader(CreateThread(nullptr, 0, &LoaderThread, request, 0, nullptr));
  if (!loader) {
    if (request->pinnedDocklet) FreeLibrary(request->pinnedDocklet);
    delete request;
    module_.reset(LoadQuietly(path));
    return module_.valid();
  }
  if (WaitForSingleObject(loader.get(), kLoadWaitMs) == WAIT_OBJECT_0 ||
      request->state.exchange(LoadRequest::kAbandoned, std::memory_order_acq_rel) == LoadRequest::kLoaded)
    module_.reset(request->module);
  request->Release();
  return module_.valid();
}

void MailLibrary::Bind(const char* folder) {
  Release();
  if (!library.Load((std::string(folder) + mail_library_api::kFileName).c_str())) return;
  checkMail = library.Find<mail_library_api::CheckMailFn>("CheckMail");
  deleteMail = library.Find<mail_library_api::DeleteMailFn>("DeleteMail");
  getMail = library.Find<mail_library_api::GetMailFn>("GetMail");
  BindGroup(library, Export(checkMailIds, "CheckMailIds"), Export(getMailById, "GetMailById"),
            Export(deleteMailById, "DeleteMailById"));
  const bool watches = BindGroup(library, Export(watchMail, "WatchMail"), Export(stopWatch, "StopWatch"),
                                 Export(renewWatch, "RenewWatch"), Export(watchStatus, "WatchStatus"));
  // A signed-in account's check, Get and Delete go together.
  const bool tokenLogins = BindGroup(library, Export(checkMailAs, "CheckMailAs"), Export(getMailAs, "GetMailAs"),
                                     Export(deleteMailAs, "DeleteMailAs"));
  if (BindGroup(library, Export(watchMailAs, "WatchMailAs"), Export(renewWatchWith, "RenewWatchWith")) &&
      !(watches && tokenLogins)) {
    watchMailAs = nullptr;
    renewWatchWith = nullptr;
  }
}

void MailLibrary::Release() {
  checkMail = nullptr;
  deleteMail = nullptr;
  getMail = nullptr;
  checkMailIds = nullptr;
  getMailById = nullptr;
  deleteMailById = nullptr;
  watchMail = nullptr;
  stopWatch = nullptr;
  renewWatch = nullptr;
  watchStatus = nullptr;
  checkMailAs = nullptr;
  getMailAs = nullptr;
  deleteMailAs = nullptr;
  watchMailAs = nullptr;
  renewWatchWith = nullptr;
  library.Reset();
}

void SoundPlayer::Bind(const char* folder) {
  Release();
  if (!library.Load((std::string(folder) + sound_library_api::kFileName).c_str())) return;
  playSound = library.Find<sound_library_api::PlaySoundFn>(sound_library_api::kPlaySoundExport);
  stopSound = library.Find<sound_library_api::StopSoundFn>(sound_library_api::kStopSoundExport);
}

void SoundPlayer::Release() {
  playSound = nullptr;
  stopSound = nullptr;
  library.Reset();
}
