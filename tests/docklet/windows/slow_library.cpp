// A stand-in sibling library that takes a while to load, so that a test can watch what the docklet
// does while its loader waits. It exports nothing: the docklet then binds no entry point of it.
#include <windows.h>

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) Sleep(400);
  return TRUE;
}
