#include "settings_file.h"

#include <algorithm>
#include <string>
#include <type_traits>

#include "settings_table.h"

namespace {

// The longest protected secret read: a provider's refresh token of a few kilobytes, protected (which
// adds a few hundred bytes) and in base64.
constexpr std::size_t kSecretStoredSize = 32768;

// Reads one row's key into `record`. A password is unprotected (or unshifted) on the way.
template <typename Record, std::size_t N>
void ReadRow(SettingsStore& store, SecretProtector& protector, const SettingRow<Record, N>& row, const char* key,
             Record& record) {
  const bool keep = row.whenMissing == WhenMissing::kKeepCurrent;
  switch (row.kind) {
    case SettingKind::kText: {
      char fallback[N];
      CopyText(fallback, keep ? record.*row.text : row.textDefault);
      store.ReadText(key, fallback, record.*row.text, N);
      break;
    }
    case SettingKind::kPassword: {
      char stored[kFieldSize * 4];  // the protected form is longer than the password it holds
      store.ReadText(key, row.textDefault, stored, sizeof stored);
      CopyText(record.*row.text, DecodeStoredPassword(stored, protector).c_str());
      if constexpr (std::is_same_v<Record, MailAccount>) record.storedPassword = KeptProtectedForm(stored);
      break;
    }
    case SettingKind::kSecret: {
      std::string stored(kSecretStoredSize, '\0');
      store.ReadText(key, row.textDefault, stored.data(), stored.size());
      stored.resize(std::char_traits<char>::length(stored.c_str()));
      // Only ever written protected: any other text (a hand edit) reads as no secret, never as the
      // older shifted form of passwords.
      record.*row.secret = KeptProtectedForm(stored).empty() ? std::string() : DecodeStoredPassword(stored, protector);
      record.*row.keptForm = KeptProtectedForm(stored);
      break;
    }
    case SettingKind::kNumber:
      record.*row.number = ReadNumber(store, key, keep ? record.*row.number : row.numberDefault);
      break;
    case SettingKind::kBoolean:
      record.*row.boolean = ReadBoolean(store, key, record.*row.boolean);
      break;
  }
}

template <typename Record, std::size_t N>
bool HoldsNothing(const SettingRow<Record, N>& row, const Record& record) {
  if (row.kind == SettingKind::kSecret) return (record.*row.secret).empty();
  return row.text != nullptr && (record.*row.text)[0] == '\0';
}

template <typename Record, std::size_t N>
void WriteRow(SettingsStore& store, SecretProtector& protector, const SettingRow<Record, N>& row, const char* key,
              const Record& record) {
  if (row.omittedWhenEmpty && HoldsNothing(row, record)) {
    char present[2];
    if (!store.ReadRaw(key, present, sizeof present)) return;
  }
  switch (row.kind) {
    case SettingKind::kText:
      store.WriteText(key, record.*row.text);
      break;
    case SettingKind::kPassword: {
      std::string stored = EncodeStoredPassword(record.*row.text, protector);
      // Protection failed: what the file held for this account rather than losing the password (never
      // the password in a readable form).
      if constexpr (std::is_same_v<Record, MailAccount>)
        if (stored.empty() && (record.*row.text)[0] != '\0') stored = record.storedPassword;
      store.WriteText(key, stored.c_str());
      break;
    }
    case SettingKind::kSecret: {
      std::string stored = EncodeStoredPassword(record.*row.secret, protector);
      if (stored.empty() && !(record.*row.secret).empty()) stored = record.*row.keptForm;
      store.WriteText(key, stored.c_str());
      break;
    }
    case SettingKind::kNumber:
      WriteNumber(store, key, record.*row.number);
      break;
    case SettingKind::kBoolean:
      WriteNumber(store, key, record.*row.boolean ? 1 : 0);
      break;
  }
}

// Accounts count from 1 in the file: base "MailName" and n = 2 give "MailName2".
std::string NumberedKey(const char* base, std::size_t n) { return base + std::to_string(n); }

}  // namespace

void ReadSettings(SettingsStore& store, SecretProtector& protector, StoredState state) {
  for (const LabelRow& row : kLabelRows) ReadRow(store, protector, row, row.key, state.labels);
  for (const SettingsRow& row : kSettingsRows) ReadRow(store, protector, row, row.key, state.settings);
  // A missing count reads as 0, and a negative one makes the loop below run zero times. A count of
  // 20000 is cut to 256.
  const int32_t count = std::min(ReadNumber(store, kAccountsCountKey, 0), kMaxAccounts);
  for (int32_t n = 1; n <= count; ++n) {
    // The reference holds only until the next emplace_back, which may move the list's elements; it
    // is not kept beyond this round. The identity counter belongs to the caller and moves on with
    // each account.
    MailAccount& account = state.accounts.emplace_back(NewMailAccount(state.nextAccountId++));
    for (const AccountRow& row : kAccountRows)
      ReadRow(store, protector, row, NumberedKey(row.key, static_cast<std::size_t>(n)).c_str(), account);
  }
}

void WriteSettings(SettingsStore& store, SecretProtector& protector, const DockletSettings& settings,
                   const LabelSet& labels, const std::vector<MailAccount>& accounts) {
  for (const LabelRow& row : kLabelRows) WriteRow(store, protector, row, row.key, labels);
  for (const SettingsRow& row : kSettingsRows) WriteRow(store, protector, row, row.key, settings);
  WriteNumber(store, kAccountsCountKey, static_cast<int32_t>(accounts.size()));
  for (std::size_t i = 0; i < accounts.size(); ++i)
    for (const AccountRow& row : kAccountRows)
      WriteRow(store, protector, row, NumberedKey(row.key, i + 1).c_str(), accounts[i]);
}
