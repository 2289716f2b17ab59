// The Windows handle kinds the modules own, each as a UniqueResource alias. Add a kind here, not a
// hand-written owner class.
#pragma once
#include <windows.h>

#include "unique_resource.h"

namespace win {

struct CloseHandleFn {
  void operator()(HANDLE handle) const noexcept { ::CloseHandle(handle); }
};
struct CloseFileHandleFn {
  static HANDLE Invalid() noexcept { return INVALID_HANDLE_VALUE; }
  void operator()(HANDLE handle) const noexcept { ::CloseHandle(handle); }
};
struct FreeLibraryFn {
  void operator()(HMODULE module) const noexcept { ::FreeLibrary(module); }
};
struct DestroyMenuFn {
  void operator()(HMENU menu) const noexcept { ::DestroyMenu(menu); }
};
struct DeleteObjectFn {
  void operator()(HGDIOBJ object) const noexcept { ::DeleteObject(object); }
};
struct ReleaseScreenDcFn {
  void operator()(HDC dc) const noexcept { ::ReleaseDC(nullptr, dc); }
};
struct DestroyWindowFn {
  void operator()(HWND window) const noexcept { ::DestroyWindow(window); }
};
struct LocalFreeFn {
  void operator()(HLOCAL memory) const noexcept { ::LocalFree(memory); }
};
// Local memory that held a secret (DPAPI's clear output): wiped, then freed.
struct SecretLocal {
  void* memory = nullptr;
  SIZE_T size = 0;
  bool operator==(const SecretLocal& other) const { return memory == other.memory; }
};
struct WipeAndLocalFreeFn {
  void operator()(SecretLocal secret) const noexcept {
    SecureZeroMemory(secret.memory, secret.size);
    ::LocalFree(secret.memory);
  }
};

using UniqueHandle = UniqueResource<HANDLE, CloseHandleFn>;          // threads, events, processes
using UniqueFileHandle = UniqueResource<HANDLE, CloseFileHandleFn>;  // CreateFile results
using UniqueModule = UniqueResource<HMODULE, FreeLibraryFn>;
using UniqueMenu = UniqueResource<HMENU, DestroyMenuFn>;
using UniqueFont = UniqueResource<HFONT, DeleteObjectFn>;
using UniqueBitmap = UniqueResource<HBITMAP, DeleteObjectFn>;
using UniqueWindow = UniqueResource<HWND, DestroyWindowFn>;
using UniqueScreenDc = UniqueResource<HDC, ReleaseScreenDcFn>;  // GetDC(nullptr)
using UniqueLocal = UniqueResource<HLOCAL, LocalFreeFn>;        // LocalAlloc, FormatMessage, DPAPI
using UniqueSecretLocal = UniqueResource<SecretLocal, WipeAndLocalFreeFn>;

struct RegCloseKeyFn {
  void operator()(HKEY key) const noexcept { ::RegCloseKey(key); }
};
using UniqueRegistryKey = UniqueResource<HKEY, RegCloseKeyFn>;

// A thread-pool wait (RegisterWaitForSingleObject): unregistered, waiting out a callback that runs.
struct UnregisterWaitFn {
  void operator()(HANDLE wait) const noexcept { ::UnregisterWaitEx(wait, INVALID_HANDLE_VALUE); }
};
using UniqueThreadPoolWait = UniqueResource<HANDLE, UnregisterWaitFn>;

}  // namespace win
