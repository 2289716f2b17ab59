// The dock's settings file: one section of a Win32 profile file, through the profile functions only.
#pragma once
#include "settings_store.h"

class ProfileStore : public SettingsStore {
 public:
  ProfileStore(const char* file, const char* section) : file_(file), section_(section) {}
  void ReadText(const char* key, const char* fallback, char* out, std::size_t outSize) override;
  bool ReadRaw(const char* key, char* out, std::size_t outSize) override;
  void WriteText(const char* key, const char* value) override;

 private:
  const char* file_;
  const char* section_;
};
