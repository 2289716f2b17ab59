// Moving the settings, label templates and accounts between memory and one settings section.
#pragma once
#include <cstdint>
#include <vector>

#include "password_codec.h"
#include "settings.h"
#include "settings_store.h"

// What the settings section describes: everything a docklet instance keeps.
struct StoredState {
  DockletSettings& settings;
  LabelSet& labels;
  std::vector<MailAccount>& accounts;
  uint32_t& nextAccountId;  // identities for the accounts read
};

// Reads every key in its order. Keys that are missing keep the current values (or the defaults the
// reading order names); accounts read are appended to the list.
void ReadSettings(SettingsStore& store, SecretProtector& protector, StoredState state);

// Writes every key in its order, then the accounts (keys of accounts beyond the new count stay in
// the section; AccountsCount keeps them from being read).
void WriteSettings(SettingsStore& store, SecretProtector& protector, const DockletSettings& settings,
                   const LabelSet& labels, const std::vector<MailAccount>& accounts);
