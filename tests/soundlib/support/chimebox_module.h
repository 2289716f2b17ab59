// chimebox.func loaded with LoadLibrary and its exports found by name, as the docklet binds it.
#pragma once

#include <windows.h>

#include <string>

class ChimeboxModule {
 public:
  explicit ChimeboxModule(const std::string& path);
  ~ChimeboxModule() { Release(); }
  ChimeboxModule(const ChimeboxModule&) = delete;
  ChimeboxModule& operator=(const ChimeboxModule&) = delete;

  bool Bound() const { return play_ && stop_; }
  HMODULE Module() const { return module_; }
  int Play(const std::string& file, int repeat) const { return play_(file.c_str(), repeat); }
  int PlayRaw(const char* file, int repeat) const { return play_(file, repeat); }
  void Stop(int handle) const { stop_(handle); }
  // FreeLibrary now; the exports are unusable afterwards.
  void Release();

 private:
  using PlayFn = int(__stdcall*)(const char*, int);
  using StopFn = void(__stdcall*)(int);
  HMODULE module_ = nullptr;
  PlayFn play_ = nullptr;
  StopFn stop_ = nullptr;
};

// True when no module is mapped at `module` any more (polls until `timeoutMs`).
bool WaitUntilUnmapped(HMODULE module, DWORD timeoutMs = 15000);
bool IsMapped(HMODULE module);
