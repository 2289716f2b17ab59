// Writes a settings section for a docklet under test.
#pragma once
#include <windows.h>

#include <string>
#include <utility>
#include <vector>

using SettingsValues = std::vector<std::pair<std::string, std::string>>;

inline void WriteSettingsSection(const std::string& file, const std::string& section, const SettingsValues& values) {
  for (const auto& [key, value] : values)
    WritePrivateProfileStringA(section.c_str(), key.c_str(), value.c_str(), file.c_str());
}

// The keys of account n (from 1). The password is given in the shifted form older versions stored,
// which the docklet reads as well: tests need not protect it for the Wine user first.
inline SettingsValues AccountKeys(int n, const std::string& name, const std::string& host, int port,
                                  const std::string& user = "user", const std::string& password = "") {
  std::string shifted = password;
  for (char& c : shifted) c = static_cast<char>(static_cast<unsigned char>(c) + 7);
  const std::string i = std::to_string(n);
  return {{"MailName" + i, name},
          {"MailServer" + i, host},
          {"MailUsername" + i, user},
          {"MailPSW" + i, shifted},
          {"MailPort" + i, std::to_string(port)}};
}
