// Every stored setting, one row each: its key, the field it fills, its kind, its default and its
// limit. Reading, writing (in the rows' order, which is the stored order), the defaults of a new
// instance and the tests all come from these rows, so a new setting is one more row.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "settings.h"

// kPassword: a fixed buffer stored protected; kSecret: a string of any length (tokens are longer than
// a field) stored protected, with the protected form the file held kept beside it.
enum class SettingKind { kText, kNumber, kBoolean, kPassword, kSecret };

// What a missing key reads as: the field's current value (so values set before reading, like the
// image paths built at creation, stand), or the row's default.
enum class WhenMissing { kKeepCurrent, kDefault };

// One row over the fields of `Record`, whose texts are `TextSize`-byte buffers (so a text holds at
// most TextSize - 1 characters: the limit). Exactly one member pointer is set, as `kind` says.
template <typename Record, std::size_t TextSize>
struct SettingRow {
  const char* key;
  SettingKind kind;
  char (Record::*text)[TextSize];
  int32_t Record::*number;
  bool Record::*boolean;
  std::string Record::*secret;
  std::string Record::*keptForm;
  const char* textDefault;
  int32_t numberDefault;  // booleans: 0 or 1
  WhenMissing whenMissing;
  // Written only when it holds something or the section has the key already (to empty it): the keys
  // of a feature an account does not use stay out of the file, which then reads as before.
  bool omittedWhenEmpty = false;

  static constexpr std::size_t kTextLimit = TextSize - 1;

  static constexpr SettingRow Text(const char* key, char (Record::*field)[TextSize], const char* byDefault,
                                   WhenMissing whenMissing = WhenMissing::kKeepCurrent) {
    return {key, SettingKind::kText, field, nullptr, nullptr, nullptr, nullptr, byDefault, 0, whenMissing};
  }
  static constexpr SettingRow Password(const char* key, char (Record::*field)[TextSize]) {
    return {key, SettingKind::kPassword, field, nullptr, nullptr, nullptr, nullptr, "", 0, WhenMissing::kDefault};
  }
  static constexpr SettingRow Number(const char* key, int32_t Record::*field, int32_t byDefault,
                                     WhenMissing whenMissing = WhenMissing::kKeepCurrent) {
    return {key, SettingKind::kNumber, nullptr, field, nullptr, nullptr, nullptr, "", byDefault, whenMissing};
  }
  static constexpr SettingRow Boolean(const char* key, bool Record::*field, bool byDefault) {
    const int32_t number = byDefault ? 1 : 0;
    const WhenMissing keep = WhenMissing::kKeepCurrent;
    return {key, SettingKind::kBoolean, nullptr, nullptr, field, nullptr, nullptr, "", number, keep};
  }
  static constexpr SettingRow OptionalText(const char* key, char (Record::*field)[TextSize]) {
    return {key, SettingKind::kText, field, nullptr, nullptr, nullptr, nullptr, "", 0, WhenMissing::kDefault, true};
  }
  static constexpr SettingRow Secret(const char* key, std::string Record::*field, std::string Record::*keptForm) {
    return {key, SettingKind::kSecret, nullptr, nullptr, nullptr, field, keptForm, "", 0, WhenMissing::kDefault, true};
  }
};

using LabelRow = SettingRow<LabelSet, kFieldSize>;
using SettingsRow = SettingRow<DockletSettings, kPathSize>;
using AccountRow = SettingRow<MailAccount, kFieldSize>;

// The label templates, stored first.
inline constexpr LabelRow kLabelRows[] = {
    LabelRow::Text("LabelNoNewEmail", &LabelSet::noNewMail, "no new e-mails"),
    LabelRow::Text("LabelNewEmail", &LabelSet::newMail, "{new} new e-mails"),
    LabelRow::Text("LabelChecking", &LabelSet::checking, "Checking for new e-mails..."),
};

// The settings fields, stored after the labels. The image paths' defaults are built at creation from
// the docklet's folder; the inherited key names PosRight and PosBottom hold a width and a height.
inline constexpr SettingsRow kSettingsRows[] = {
    SettingsRow::Boolean("Attention", &DockletSettings::attention, true),
    SettingsRow::Boolean("Animation", &DockletSettings::animation, true),
    SettingsRow::Boolean("Sound", &DockletSettings::sound, false),
    SettingsRow::Boolean("Emailviewer", &DockletSettings::emailViewer, true),
    SettingsRow::Boolean("App", &DockletSettings::launchApp, false),
    SettingsRow::Text("Animationfile", &DockletSettings::animationFile, ""),
    SettingsRow::Number("Delay", &DockletSettings::animationDelay, 50),
    SettingsRow::Boolean("Once", &DockletSettings::animateOnce, false),
    SettingsRow::Text("Soundfile", &DockletSettings::soundFile, ""),
    SettingsRow::Text("AppToStart", &DockletSettings::appToStart, ""),
    SettingsRow::Text("Params", &DockletSettings::appParams, ""),
    SettingsRow::Text("Img1file", &DockletSettings::imageNoMail, ""),
    SettingsRow::Text("Img2file", &DockletSettings::imageNewMail, ""),
    SettingsRow::Text("Font", &DockletSettings::fontName, "Arial", WhenMissing::kDefault),
    SettingsRow::Number("Textsize", &DockletSettings::textSize, 32, WhenMissing::kDefault),
    SettingsRow::Number("Red", &DockletSettings::red, 255),
    SettingsRow::Number("Green", &DockletSettings::green, 0),
    SettingsRow::Number("Blue", &DockletSettings::blue, 0),
    SettingsRow::Number("Alpha", &DockletSettings::alpha, 255),
    SettingsRow::Number("Shadow", &DockletSettings::shadow, 1),
    SettingsRow::Number("VAlign", &DockletSettings::vAlign, 0, WhenMissing::kDefault),
    SettingsRow::Number("HAlign", &DockletSettings::hAlign, 0, WhenMissing::kDefault),
    SettingsRow::Boolean("UseCoords", &DockletSettings::useCoords, false),
    SettingsRow::Number("XCoord", &DockletSettings::xCoord, 0),
    SettingsRow::Number("YCoord", &DockletSettings::yCoord, 0),
    SettingsRow::Number("PosLeft", &DockletSettings::previewerLeft, 0, WhenMissing::kDefault),
    SettingsRow::Number("PosRight", &DockletSettings::previewerWidth, 0, WhenMissing::kDefault),
    SettingsRow::Number("PosTop", &DockletSettings::previewerTop, 0, WhenMissing::kDefault),
    SettingsRow::Number("PosBottom", &DockletSettings::previewerHeight, 0, WhenMissing::kDefault),
};

// Key written before the accounts: how many there are.
inline constexpr char kAccountsCountKey[] = "AccountsCount";
// The most accounts a settings file is read with: a damaged or hand-edited count (20000, say) would
// otherwise hold the dock's thread for seconds and take hundreds of megabytes. Far more than anyone
// watches; the accounts beyond it stay in the file, unread.
inline constexpr int32_t kMaxAccounts = 256;

// Each account's keys, the key base followed by the account's number from 1. The defaults are what a
// missing key reads as (a missing MailPort reads as 31, not as a new account's 110). The five
// inherited keys come first; the sign-in keys after them are new (older versions ignore them) and
// are written only for accounts that use them, so a password account's keys read as before.
inline constexpr AccountRow kAccountRows[] = {
    AccountRow::Text("MailName", &MailAccount::name, "Unnamed account", WhenMissing::kDefault),
    AccountRow::Text("MailServer", &MailAccount::host, "", WhenMissing::kDefault),
    AccountRow::Text("MailUsername", &MailAccount::username, "", WhenMissing::kDefault),
    AccountRow::Password("MailPSW", &MailAccount::password),
    AccountRow::Number("MailPort", &MailAccount::port, kMissingPortKeyPort, WhenMissing::kDefault),
    AccountRow::OptionalText("MailSignInIssuer", &MailAccount::signInIssuer),
    AccountRow::OptionalText("MailSignInClientId", &MailAccount::signInClientId),
    AccountRow::Secret("MailSignInClientSecret", &MailAccount::signInClientSecret, &MailAccount::storedClientSecret),
    AccountRow::OptionalText("MailSignInScope", &MailAccount::signInScope),
    AccountRow::Secret("MailSignInToken", &MailAccount::refreshToken, &MailAccount::storedRefreshToken),
};
