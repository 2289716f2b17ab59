/*
 * Loads the mail and sound libraries from a given folder and looks up their functions by export
 * name. Bind starts from a released state, so after a failed load every pointer it would set is
 * null, and callers test the pointers before a call.
 */
#include "library_bindings.h"

#include <string>

bool LoadedLibrary::Load(const char* path) {
  Reset();
  // No "missing DLL" message box from the system when a dependency can't be found.
  UINT previousMode = SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
  module_ = LoadLibraryA(path);
  // The error mode belongs to the whole process, so the previous one is put back straight after
  // the load.
  SetErrorMode(previousMode);
  return module_ != nullptr;
}

void LoadedLibrary::Reset() {
  if (module_) FreeLibrary(module_);
  module_ = nullptr;
}

void MailLibrary::Bind(const char* folder) {
  Release();
  if (!library.Load((std::string(folder) + mail_library_api::kFileName).c_str())) return;
  checkMail = library.Find<mail_library_api::CheckMailFn>("CheckMail");
  deleteMail = library.Find<mail_library_api::DeleteMailFn>("DeleteMail");
  getMail = library.Find<mail_library_api::GetMailFn>("GetMail");
}

void MailLibrary::Release() {
  // The pointers go before the module, so none is left pointing into unloaded code.
  checkMail = nullptr;
  deleteMail = nullptr;
  getMail = nullptr;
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
