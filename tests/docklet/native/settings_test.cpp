#include <gtest/gtest.h>

#include <cstring>

#include "memory_store.h"
#include "settings_file.h"

namespace {

struct Loaded {
  DockletSettings settings = DefaultSettings();
  LabelSet labels = DefaultLabels();
  std::vector<MailAccount> accounts;
  uint32_t nextId = 1;
};

Loaded Read(MemoryStore& store, SecretProtector& protector) {
  Loaded loaded;
  ReadSettings(store, protector, {loaded.settings, loaded.labels, loaded.accounts, loaded.nextId});
  return loaded;
}

MailAccount Account(uint32_t id, const char* name, const char* host, const char* user, const char* password, int port) {
  MailAccount account = NewMailAccount(id);
  CopyText(account.name, name);
  CopyText(account.host, host);
  CopyText(account.username, user);
  CopyText(account.password, password);
  account.port = port;
  return account;
}

}  // namespace

TEST(Settings, EmptySectionGivesEveryDefault) {
  MemoryStore store;
  ReversingProtector protector;
  Loaded loaded = Read(store, protector);
  const DockletSettings& s = loaded.settings;
  EXPECT_TRUE(s.attention);
  EXPECT_TRUE(s.animation);
  EXPECT_FALSE(s.sound);
  EXPECT_TRUE(s.emailViewer);
  EXPECT_FALSE(s.launchApp);
  EXPECT_EQ(s.animationDelay, 50);
  EXPECT_FALSE(s.animateOnce);
  EXPECT_STREQ(s.fontName, "Arial");
  EXPECT_EQ(s.textSize, 32);
  EXPECT_EQ(s.shadow, 1);
  EXPECT_EQ((std::vector<int>{s.red, s.green, s.blue, s.alpha}), (std::vector<int>{255, 0, 0, 255}));
  EXPECT_EQ((std::vector<int>{s.vAlign, s.hAlign, s.xCoord, s.yCoord}), (std::vector<int>{0, 0, 0, 0}));
  EXPECT_FALSE(s.useCoords);
  EXPECT_EQ((std::vector<int>{s.previewerLeft, s.previewerTop, s.previewerWidth, s.previewerHeight}),
            (std::vector<int>{0, 0, 0, 0}));
  EXPECT_STREQ(s.soundFile, "");
  EXPECT_STREQ(s.appToStart, "");
  EXPECT_STREQ(loaded.labels.noNewMail, "no new e-mails");
  EXPECT_STREQ(loaded.labels.newMail, "{new} new e-mails");
  EXPECT_STREQ(loaded.labels.checking, "Checking for new e-mails...");
  EXPECT_TRUE(loaded.accounts.empty());
}

TEST(Settings, MissingKeysKeepTheImagePathsBuiltAtCreation) {
  MemoryStore store;
  ReversingProtector protector;
  Loaded loaded;
  CopyText(loaded.settings.imageNoMail, "C:\\dock\\images\\a.png");
  store.values["Img2file"] = "other.png";
  ReadSettings(store, protector, {loaded.settings, loaded.labels, loaded.accounts, loaded.nextId});
  EXPECT_STREQ(loaded.settings.imageNoMail, "C:\\dock\\images\\a.png");
  EXPECT_STREQ(loaded.settings.imageNewMail, "other.png");
}

TEST(Settings, ValuesAsTheFileHoldsThem) {
  using Field = int (*)(const DockletSettings&);
  struct Case {
    const char* key;
    const char* value;
    Field field;
    int expected;
  };
  const Case cases[] = {
      {"Attention", "2", [](const DockletSettings& s) { return int{s.attention}; }, 0},
      {"Attention", "1", [](const DockletSettings& s) { return int{s.attention}; }, 1},
      {"Animation", "0", [](const DockletSettings& s) { return int{s.animation}; }, 0},
      {"Shadow", "2", [](const DockletSettings& s) { return s.shadow; }, 2},
      {"Delay", "-15", [](const DockletSettings& s) { return s.animationDelay; }, -15},
      {"Textsize", "abc", [](const DockletSettings& s) { return s.textSize; }, 0},
      {"VAlign", " 7x", [](const DockletSettings& s) { return s.vAlign; }, 7},
      {"Textsize", "", [](const DockletSettings& s) { return s.textSize; }, 32},  // empty reads as missing
      {"Red", "99999999999", [](const DockletSettings& s) { return s.red; }, INT32_MAX},
      {"YCoord", "-99999999999", [](const DockletSettings& s) { return s.yCoord; }, INT32_MIN},
  };
  for (const Case& c : cases) {
    MemoryStore store;
    ReversingProtector protector;
    store.values[c.key] = c.value;
    EXPECT_EQ(c.field(Read(store, protector).settings), c.expected) << c.key << "=" << c.value;
  }
}

TEST(Settings, AccountsWithMissingKeys) {
  MemoryStore store;
  ReversingProtector protector;
  store.values["AccountsCount"] = "2";
  store.values["MailName1"] = "Home";
  Loaded loaded = Read(store, protector);
  ASSERT_EQ(loaded.accounts.size(), 2u);
  EXPECT_STREQ(loaded.accounts[0].name, "Home");
  EXPECT_STREQ(loaded.accounts[1].name, "Unnamed account");
  EXPECT_STREQ(loaded.accounts[1].host, "");
  EXPECT_EQ(loaded.accounts[1].port, 31);
  EXPECT_EQ(loaded.accounts[1].messageCount, 0);
  EXPECT_NE(loaded.accounts[0].accountId, loaded.accounts[1].accountId);

  for (const char* count : {"0", "-3"}) {
    store.values["AccountsCount"] = count;
    EXPECT_TRUE(Read(store, protector).accounts.empty()) << count;
  }
}

TEST(Settings, EveryKeyWrittenInOrderAndReadBackEqual) {
  Loaded original;
  DockletSettings& s = original.settings;
  s.attention = false;
  s.animation = false;
  s.sound = true;
  s.emailViewer = false;
  s.launchApp = true;
  CopyText(s.animationFile, "anim.png");
  s.animationDelay = 75;
  s.animateOnce = true;
  CopyText(s.soundFile, "C:\\sounds\\ding.wav");
  CopyText(s.appToStart, "C:\\mail\\client.exe");
  CopyText(s.appParams, "-inbox");
  CopyText(s.imageNoMail, "a.png");
  CopyText(s.imageNewMail, "b.png");
  CopyText(s.fontName, "Tahoma");
  s.textSize = 40;
  s.red = 1;
  s.green = 2;
  s.blue = 3;
  s.alpha = 4;
  s.shadow = 0;
  s.vAlign = 2;
  s.hAlign = -1;
  s.useCoords = true;
  s.xCoord = -5;
  s.yCoord = 9;
  s.previewerLeft = 10;
  s.previewerWidth = 300;
  s.previewerTop = 20;
  s.previewerHeight = 400;
  CopyText(original.labels.noNewMail, "none");
  CopyText(original.labels.newMail, "{new} waiting");
  CopyText(original.labels.checking, "asking...");
  original.accounts.push_back(Account(1, "Work", "pop.example.org", "ann", "s3cret!", 995));
  original.accounts.push_back(Account(2, "Home", "mail.example.net", "bob", "", 110));

  MemoryStore store;
  ReversingProtector protector;
  WriteSettings(store, protector, original.settings, original.labels, original.accounts);
  const std::vector<std::string> expectedOrder = {"LabelNoNewEmail",
                                                  "LabelNewEmail",
                                                  "LabelChecking",
                                                  "Attention",
                                                  "Animation",
                                                  "Sound",
                                                  "Emailviewer",
                                                  "App",
                                                  "Animationfile",
                                                  "Delay",
                                                  "Once",
                                                  "Soundfile",
                                                  "AppToStart",
                                                  "Params",
                                                  "Img1file",
                                                  "Img2file",
                                                  "Font",
                                                  "Textsize",
                                                  "Red",
                                                  "Green",
                                                  "Blue",
                                                  "Alpha",
                                                  "Shadow",
                                                  "VAlign",
                                                  "HAlign",
                                                  "UseCoords",
                                                  "XCoord",
                                                  "YCoord",
                                                  "PosLeft",
                                                  "PosRight",
                                                  "PosTop",
                                                  "PosBottom",
                                                  "AccountsCount",
                                                  "MailName1",
                                                  "MailServer1",
                                                  "MailUsername1",
                                                  "MailPSW1",
                                                  "MailPort1",
                                                  "MailName2",
                                                  "MailServer2",
                                                  "MailUsername2",
                                                  "MailPSW2",
                                                  "MailPort2"};
  EXPECT_EQ(store.writeOrder, expectedOrder);
  EXPECT_EQ(store.values["PosRight"], "300");
  EXPECT_EQ(store.values["PosBottom"], "400");
  EXPECT_EQ(store.values["Attention"], "0");
  EXPECT_EQ(store.values["Sound"], "1");

  Loaded back = Read(store, protector);
  EXPECT_EQ(std::memcmp(&back.settings, &original.settings, sizeof(DockletSettings)), 0);
  EXPECT_EQ(std::memcmp(&back.labels, &original.labels, sizeof(LabelSet)), 0);
  ASSERT_EQ(back.accounts.size(), 2u);
  for (size_t i = 0; i < 2; ++i) {
    EXPECT_STREQ(back.accounts[i].name, original.accounts[i].name);
    EXPECT_STREQ(back.accounts[i].host, original.accounts[i].host);
    EXPECT_STREQ(back.accounts[i].username, original.accounts[i].username);
    EXPECT_STREQ(back.accounts[i].password, original.accounts[i].password);
    EXPECT_EQ(back.accounts[i].port, original.accounts[i].port);
  }
}

TEST(Settings, SavingAfterDeletingAnAccountLeavesTheOldKeysUnread) {
  MemoryStore store;
  ReversingProtector protector;
  Loaded state;
  std::vector<MailAccount> accounts = {Account(1, "A", "a", "ua", "pa", 110), Account(2, "B", "b", "ub", "pb", 110),
                                       Account(3, "C", "c", "uc", "pc", 110)};
  WriteSettings(store, protector, state.settings, state.labels, accounts);
  accounts.erase(accounts.begin() + 1);
  WriteSettings(store, protector, state.settings, state.labels, accounts);
  EXPECT_EQ(store.values["AccountsCount"], "2");
  EXPECT_EQ(store.values["MailName2"], "C");
  EXPECT_EQ(store.values["MailName3"], "C");  // left as it was
  Loaded back = Read(store, protector);
  ASSERT_EQ(back.accounts.size(), 2u);
  EXPECT_STREQ(back.accounts[0].name, "A");
  EXPECT_STREQ(back.accounts[1].name, "C");
  EXPECT_STREQ(back.accounts[1].password, "pc");
}

TEST(Settings, PasswordsAreStoredProtectedAndOlderShiftedOnesStillRead) {
  MemoryStore store;
  ReversingProtector protector;
  Loaded state;
  std::vector<MailAccount> accounts = {Account(1, "A", "h", "u", "p\xE4ss w\xFFrd~", 110)};
  WriteSettings(store, protector, state.settings, state.labels, accounts);
  const std::string stored = store.values["MailPSW1"];
  EXPECT_EQ(stored.rfind(kProtectedPrefix, 0), 0u);
  EXPECT_EQ(stored.find("p\xE4ss"), std::string::npos);
  EXPECT_EQ(stored.find(ShiftPassword("p\xE4ss", kPasswordShift)), std::string::npos);
  EXPECT_STREQ(Read(store, protector).accounts[0].password, "p\xE4ss w\xFFrd~");

  // A settings file from an earlier version: every byte shifted, wrapping past 255.
  store.values["MailPSW1"] = ShiftPassword("old\xFApass", kPasswordShift);
  EXPECT_STREQ(Read(store, protector).accounts[0].password, "old\xFApass");

  // A value protected for another user can't be read: no password rather than garbage.
  WriteSettings(store, protector, state.settings, state.labels, accounts);
  protector.fail = true;
  EXPECT_STREQ(Read(store, protector).accounts[0].password, "");
}

TEST(Settings, Base64) {
  const std::pair<std::string, std::string> cases[] = {
      {"", ""},        {"f", "Zg=="},        {"fo", "Zm8="},
      {"foo", "Zm9v"}, {"foob", "Zm9vYg=="}, {std::string("\0\xFF", 2), "AP8="}};
  for (const auto& [bytes, text] : cases) {
    EXPECT_EQ(Base64Encode(bytes), text);
    std::string decoded;
    ASSERT_TRUE(Base64Decode(text, decoded)) << text;
    EXPECT_EQ(decoded, bytes);
  }
  std::string ignored;
  for (const char* bad : {"Zg=", "Z===", "Zm9v!A==", "=Zm9", "Zg=a"}) EXPECT_FALSE(Base64Decode(bad, ignored)) << bad;
}
