#include "settings_file.h"

#include <string>

namespace {

template <std::size_t N>
void ReadTextInto(SettingsStore& store, const char* key, char (&field)[N]) {
  char current[N];
  CopyText(current, field);
  store.ReadText(key, current, field, N);
}

void ReadBooleanInto(SettingsStore& store, const char* key, bool& field) { field = ReadBoolean(store, key, field); }
void ReadNumberInto(SettingsStore& store, const char* key, int32_t& field) { field = ReadNumber(store, key, field); }

std::string NumberedKey(const char* base, std::size_t n) { return base + std::to_string(n); }

void WriteBoolean(SettingsStore& store, const char* key, bool value) { WriteNumber(store, key, value ? 1 : 0); }

}  // namespace

void ReadSettings(SettingsStore& store, SecretProtector& protector, StoredState state) {
  DockletSettings& s = state.settings;
  ReadTextInto(store, "LabelNoNewEmail", state.labels.noNewMail);
  ReadTextInto(store, "LabelNewEmail", state.labels.newMail);
  ReadTextInto(store, "LabelChecking", state.labels.checking);

  ReadBooleanInto(store, "Attention", s.attention);
  ReadBooleanInto(store, "Animation", s.animation);
  ReadBooleanInto(store, "Sound", s.sound);
  ReadBooleanInto(store, "Emailviewer", s.emailViewer);
  ReadBooleanInto(store, "App", s.launchApp);

  ReadTextInto(store, "Animationfile", s.animationFile);
  ReadNumberInto(store, "Delay", s.animationDelay);
  ReadBooleanInto(store, "Once", s.animateOnce);

  ReadTextInto(store, "Soundfile", s.soundFile);
  ReadTextInto(store, "AppToStart", s.appToStart);
  ReadTextInto(store, "Params", s.appParams);
  ReadTextInto(store, "Img1file", s.imageNoMail);
  ReadTextInto(store, "Img2file", s.imageNewMail);

  store.ReadText("Font", "Arial", s.fontName, sizeof s.fontName);
  s.textSize = ReadNumber(store, "Textsize", 32);

  ReadNumberInto(store, "Red", s.red);
  ReadNumberInto(store, "Green", s.green);
  ReadNumberInto(store, "Blue", s.blue);
  ReadNumberInto(store, "Alpha", s.alpha);
  ReadNumberInto(store, "Shadow", s.shadow);

  s.vAlign = ReadNumber(store, "VAlign", 0);
  s.hAlign = ReadNumber(store, "HAlign", 0);

  ReadBooleanInto(store, "UseCoords", s.useCoords);
  ReadNumberInto(store, "XCoord", s.xCoord);
  ReadNumberInto(store, "YCoord", s.yCoord);

  const int32_t count = ReadNumber(store, "AccountsCount", 0);
  for (int32_t n = 1; n <= count; ++n) {
    MailAccount& account = state.accounts.emplace_back(NewMailAccount(state.nextAccountId++));
    const std::size_t i = static_cast<std::size_t>(n);
    store.ReadText(NumberedKey("MailName", i).c_str(), "Unnamed account", account.name, sizeof account.name);
    store.ReadText(NumberedKey("MailServer", i).c_str(), "", account.host, sizeof account.host);
    store.ReadText(NumberedKey("MailUsername", i).c_str(), "", account.username, sizeof account.username);
    char stored[kFieldSize * 4];  // the protected form is longer than the password it holds
    store.ReadText(NumberedKey("MailPSW", i).c_str(), "", stored, sizeof stored);
    CopyText(account.password, DecodeStoredPassword(stored, protector).c_str());
    account.port = ReadNumber(store, NumberedKey("MailPort", i).c_str(), kMissingPortKeyPort);
  }

  s.previewerLeft = ReadNumber(store, "PosLeft", 0);
  s.previewerWidth = ReadNumber(store, "PosRight", 0);
  s.previewerTop = ReadNumber(store, "PosTop", 0);
  s.previewerHeight = ReadNumber(store, "PosBottom", 0);
}

void WriteSettings(SettingsStore& store, SecretProtector& protector, const DockletSettings& s, const LabelSet& labels,
                   const std::vector<MailAccount>& accounts) {
  store.WriteText("LabelNoNewEmail", labels.noNewMail);
  store.WriteText("LabelNewEmail", labels.newMail);
  store.WriteText("LabelChecking", labels.checking);
  WriteBoolean(store, "Attention", s.attention);
  WriteBoolean(store, "Animation", s.animation);
  WriteBoolean(store, "Sound", s.sound);
  WriteBoolean(store, "Emailviewer", s.emailViewer);
  WriteBoolean(store, "App", s.launchApp);
  store.WriteText("Animationfile", s.animationFile);
  WriteNumber(store, "Delay", s.animationDelay);
  WriteBoolean(store, "Once", s.animateOnce);
  store.WriteText("Soundfile", s.soundFile);
  store.WriteText("AppToStart", s.appToStart);
  store.WriteText("Params", s.appParams);
  store.WriteText("Img1file", s.imageNoMail);
  store.WriteText("Img2file", s.imageNewMail);
  store.WriteText("Font", s.fontName);
  WriteNumber(store, "Textsize", s.textSize);
  WriteNumber(store, "Red", s.red);
  WriteNumber(store, "Green", s.green);
  WriteNumber(store, "Blue", s.blue);
  WriteNumber(store, "Alpha", s.alpha);
  WriteNumber(store, "Shadow", s.shadow);
  WriteNumber(store, "VAlign", s.vAlign);
  WriteNumber(store, "HAlign", s.hAlign);
  WriteBoolean(store, "UseCoords", s.useCoords);
  WriteNumber(store, "XCoord", s.xCoord);
  WriteNumber(store, "YCoord", s.yCoord);
  WriteNumber(store, "PosLeft", s.previewerLeft);
  WriteNumber(store, "PosRight", s.previewerWidth);
  WriteNumber(store, "PosTop", s.previewerTop);
  WriteNumber(store, "PosBottom", s.previewerHeight);
  WriteNumber(store, "AccountsCount", static_cast<int32_t>(accounts.size()));
  for (std::size_t i = 0; i < accounts.size(); ++i) {
    const MailAccount& account = accounts[i];
    const std::size_t n = i + 1;
    store.WriteText(NumberedKey("MailName", n).c_str(), account.name);
    store.WriteText(NumberedKey("MailServer", n).c_str(), account.host);
    store.WriteText(NumberedKey("MailUsername", n).c_str(), account.username);
    store.WriteText(NumberedKey("MailPSW", n).c_str(), EncodeStoredPassword(account.password, protector).c_str());
    WriteNumber(store, NumberedKey("MailPort", n).c_str(), account.port);
  }
}
