// Bindings to the sibling libraries that ship beside the docklet module. Each binding owns its library
// and releases it exactly once; an entry point stays null when the library or the export is missing.
#pragma once
#include <windows.h>

#include "mail_library_api.h"
#include "sound_library_api.h"
#include "win_resources.h"

// A reference of its own to the module that holds `address`, so that a thread may go on running code
// of it after the dock unloaded it; empty for a null address or one in no module.
win::UniqueModule PinModuleAt(const void* address);

// One reference to a loaded module, released in the destructor.
class LoadedLibrary {
 public:
  bool Load(const char* path);
  void Reset() { module_.reset(); }
  HMODULE Handle() const { return module_.get(); }
  bool Loaded() const { return module_.valid(); }
  // The export's address, or null.
  template <typename Fn>
  Fn Find(const char* name) const {
    return module_ ? reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(module_.get(), name))) : nullptr;
  }

 private:
  win::UniqueModule module_;
};

struct MailLibrary {
  LoadedLibrary library;
  mail_library_api::CheckMailFn checkMail = nullptr;
  mail_library_api::DeleteMailFn deleteMail = nullptr;
  mail_library_api::GetMailFn getMail = nullptr;
  // Optional: a library that names each line's message, and gets and deletes by that identity.
  mail_library_api::CheckMailIdsFn checkMailIds = nullptr;
  mail_library_api::GetMailByIdFn getMailById = nullptr;
  mail_library_api::DeleteMailByIdFn deleteMailById = nullptr;
  // Optional: watches that announce changes of an IMAP inbox (push). A library without all four is
  // asked at the minute check only.
  mail_library_api::WatchMailFn watchMail = nullptr;
  mail_library_api::StopWatchFn stopWatch = nullptr;
  mail_library_api::RenewWatchFn renewWatch = nullptr;
  mail_library_api::WatchStatusFn watchStatus = nullptr;

  // Optional: logins named by a record, the only way a signed-in account is checked (with an access
  // token); password accounts go on using the exports above.
  mail_library_api::CheckMailAsFn checkMailAs = nullptr;
  mail_library_api::GetMailAsFn getMailAs = nullptr;
  mail_library_api::DeleteMailAsFn deleteMailAs = nullptr;
  // Optional: watches of signed-in accounts, with their access token. Kept only beside the watches
  // and the logins above (a signed-in account gets its access token from a check with CheckMailAs).
  mail_library_api::WatchMailAsFn watchMailAs = nullptr;
  mail_library_api::RenewWatchWithFn renewWatchWith = nullptr;

  // Each optional group is bound whole or not at all, so these say whether its first export is there.
  // Get and delete act by identity (else by message number, as a library without them offers).
  bool ByIdentity() const { return checkMailIds != nullptr; }
  bool TokenLogins() const { return checkMailAs != nullptr; }
  bool CanWatch() const { return watchMail != nullptr; }
  bool CanWatchSignedIn() const { return watchMailAs != nullptr; }

  // Loads `folder` + "postwren.func" and looks its exports up.
  void Bind(const char* folder);
  void Release();
};

struct SoundPlayer {
  LoadedLibrary library;
  sound_library_api::PlaySoundFn playSound = nullptr;
  sound_library_api::StopSoundFn stopSound = nullptr;
  // The handle the last PlaySound returned; 0 while nothing plays.
  int playing = 0;

  // Loads `folder` + "chimebox.func" and looks its exports up.
  void Bind(const char* folder);
  void Release();
};
