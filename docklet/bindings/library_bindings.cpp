#include "library_bindings.h"

#include <string>

namespace {

struct LoadRequest {
  const char* path;
  HMODULE module;
};

DWORD WINAPI LoadOnThisThread(void* parameter) {
  auto* request = static_cast<LoadRequest*>(parameter);
  request->module = LoadLibraryA(request->path);
  return 0;
}

}  // namespace

bool LoadedLibrary::Load(const char* path) {
  Reset();
  // No "missing DLL" message box from the system when a dependency can't be found.
  UINT previousMode = SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
  // The libraries' runtime keeps per-thread records of the thread that loads them, released when that
  // thread ends while the library is loaded. Loading on a short-lived thread of our own therefore leaves
  // nothing behind on the dock's thread when the library is released at destruction.
  LoadRequest request{path, nullptr};
  const win::UniqueHandle loader(CreateThread(nullptr, 0, &LoadOnThisThread, &request, 0, nullptr));
  if (loader)
    WaitForSingleObject(loader.get(), INFINITE);
  else
    request.module = LoadLibraryA(path);
  SetErrorMode(previousMode);
  module_.reset(request.module);
  return module_.valid();
}

void MailLibrary::Bind(const char* folder) {
  Release();
  if (!library.Load((std::string(folder) + mail_library_api::kFileName).c_str())) return;
  checkMail = library.Find<mail_library_api::CheckMailFn>("CheckMail");
  deleteMail = library.Find<mail_library_api::DeleteMailFn>("DeleteMail");
  getMail = library.Find<mail_library_api::GetMailFn>("GetMail");
  checkMailIds = library.Find<mail_library_api::CheckMailIdsFn>("CheckMailIds");
  getMailById = library.Find<mail_library_api::GetMailByIdFn>("GetMailById");
  deleteMailById = library.Find<mail_library_api::DeleteMailByIdFn>("DeleteMailById");
}

void MailLibrary::Release() {
  checkMail = nullptr;
  deleteMail = nullptr;
  getMail = nullptr;
  checkMailIds = nullptr;
  getMailById = nullptr;
  deleteMailById = nullptr;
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
