// The exports of chimebox.func and its DllMain; the work is the player's.
#include <windows.h>

#include "player.h"
#include "sound_library_api.h"

namespace {

// The exports carry no context, so the module keeps its one player (zero-initialised static data).
Player player;

}  // namespace

extern "C" int __stdcall ChimePlaySound(const char* file, int repeat) { return player.Play(file, repeat != 0); }

extern "C" void __stdcall StopSound(int handle) { player.Stop(handle); }

extern "C" BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, LPVOID reserved) {
  if (reason == DLL_PROCESS_ATTACH) return player.Attach(module) ? TRUE : FALSE;
  // At process exit (reserved set) other threads are gone already: touch nothing.
  if (reason == DLL_PROCESS_DETACH && reserved == nullptr) player.Detach();
  return TRUE;
}
