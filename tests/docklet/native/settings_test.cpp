/*
 * Checks that settings, labels and accounts survive the way through a key and value store, using
 * the in-memory store and the reversing protector. WriteSettings emits labels, settings, the
 * account count and then the numbered keys of each account; ReadSettings fills a record that
 * already holds defaults, so its starting contents matter. Passwords take an extra step through
 * the protector, whose fail switch plays the part of protection being unavailable. The remaining
 * tests cover the sum of the message counts and the Base64 coding.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "base64.h"
#include "memory_store.h"
#include "settings_file.h"
#include "settings_table.h"

namespace {

// The state ReadSettings fills in, started from the defaults so that a test can change a field
// before reading.
struct Loaded {
  DockletSettings settings = DefaultSettings();
  LabelSet labels = DefaultLabels();
  std::vector<MailAccount> accounts;
  uint32_t nextId = 1;
};

// ReadSettings writes into the fields of loaded through the braced argument, so the record is
// complete once the call returns.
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
  // Image paths are empty here: creation builds them from the docklet's folder before reading.
  const DockletSettings expected = {.attention = true,
                                    .animation = true,
                                    .sound = false,
                                    .emailViewer = true,
                                    .launchApp = false,
                                    .animationFile = "",
                                    .animationDelay = 50,
                                    .animateOnce = false,
                                    .soundFile = "",
                                    .appToStart = "",
                                    .appParams = "",
                                    .imageNoMail = "",
                                    .imageNewMail = "",
                                    .vAlign = 0,
                                    .hAlign = 0,
                                    .fontName = "Arial",
                                    .textSize = 32,
                                    .shadow = 1,
                                    .red = 255,
                                    .green = 0,
                                    .blue = 0,
                                    .alpha = 255,
                                    .useCoords = false,
                                    .xCoord = 0,
                                    .yCoord = 0,
                                    .previewerLeft = 0,
                                    .previewerTop = 0,
                                    .previewerWidth = 0,
                                    .previewerHeight = 0};
  // The whole record is compared, so a new field with a default other than its zero value has to
  // be added to the expectation above.
  EXPECT_EQ(loaded.settings, expected);
  const LabelSet expectedLabels = {
      .noNewMail = "no new e-mails", .newMail = "{new} new e-mails", .checking = "Checking for new e-mails..."};
  EXPECT_EQ(loaded.labels, expectedLabels);
  EXPECT_TRUE(loaded.accounts.empty());
}

// For an image path the fallback is the value already in the record, not a constant. Reading
// therefore has to come after the paths are set, and must not reset the record first.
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

// Booleans are true for 1 alone, whereas Shadow is kept as a number, so a 2 means false for
// Attention but stays 2 for Shadow. An empty value falls back to the default, 32 for Textsize,
// while text without digits gives 0. Numbers out of range stop at the nearest limit here; they do
// not wrap as those typed into a dialog field do.
TEST(Settings, ValuesAsTheFileHoldsThem) {
  struct Case {
    const char* name;
    const char* key;
    const char* value;
    // A plain function pointer is enough because the lambdas in the table capture nothing. Each
    // returns int, so booleans and numbers share one table.
    int (*field)(const DockletSettings&);
    int expected;
  };
  const Case cases[] = {
      {.name = "a boolean of 2 is false",
       .key = "Attention",
       .value = "2",
       .field = [](const DockletSettings& s) { return int{s.attention}; },
       .expected = 0},
      {.name = "a boolean of 1 is true",
       .key = "Attention",
       .value = "1",
       .field = [](const DockletSettings& s) { return int{s.attention}; },
       .expected = 1},
      {.name = "a boolean of 0 is false",
       .key = "Animation",
       .value = "0",
       .field = [](const DockletSettings& s) { return int{s.animation}; },
       .expected = 0},
      {.name = "a shadow of 2 stays 2 (a truth value)",
       .key = "Shadow",
       .value = "2",
       .field = [](const DockletSettings& s) { return s.shadow; },
       .expected = 2},
      {.name = "a negative number",
       .key = "Delay",
       .value = "-15",
       .field = [](const DockletSettings& s) { return s.animationDelay; },
       .expected = -15},
      {.name = "no digits read as 0",
       .key = "Textsize",
       .value = "abc",
       .field = [](const DockletSettings& s) { return s.textSize; },
       .expected = 0},
      {.name = "blanks before and text after the digits",
       .key = "VAlign",
       .value = " 7x",
       .field = [](const DockletSettings& s) { return s.vAlign; },
       .expected = 7},
      {.name = "empty reads as missing",
       .key = "Textsize",
       .value = "",
       .field = [](const DockletSettings& s) { return s.textSize; },
       .expected = 32},
      {.name = "too big is clamped",
       .key = "Red",
       .value = "99999999999",
       .field = [](const DockletSettings& s) { return s.red; },
       .expected = INT32_MAX},
      {.name = "too small is clamped",
       .key = "YCoord",
       .value = "-99999999999",
       .field = [](const DockletSettings& s) { return s.yCoord; },
       .expected = INT32_MIN},
  };
  for (const Case& c : cases) {
    MemoryStore store;
    ReversingProtector protector;
    // Just one key is planted, so the result cannot be influenced by another setting.
    store.values[c.key] = c.value;
    EXPECT_EQ(c.field(Read(store, protector).settings), c.expected) << c.name << ": " << c.key << "=" << c.value;
  }
}

// Every row of the table, changed away from its default: written once each in the table's order and
// read back into the same record. A new row is covered without touching this test.
TEST(Settings, EveryRowOfTheTableSurvivesWritingAndReading) {
  Loaded original;
  int n = 0;
  // A row points to a text, number or boolean member, and the pointers that do not apply are null.
  for (const SettingsRow& row : kSettingsRows) {
    ++n;
    if (row.text) CopyText(original.settings.*row.text, (std::string(row.key) + " value").c_str());
    // The step of 1000 per row gives each number its own value, so two rows whose keys or members
    // were swapped on one side would show up. Had they shared a value, the mix-up would pass
    // unseen.
    if (row.number) original.settings.*row.number = row.numberDefault + 1000 * n;
    if (row.boolean) original.settings.*row.boolean = !(original.settings.*row.boolean);
  }
  // Each label gets its own key as text, which makes the labels distinct for the same reason.
  for (const LabelRow& row : kLabelRows) CopyText(original.labels.*row.text, row.key);

  MemoryStore store;
  ReversingProtector protector;
  WriteSettings(store, protector, original.settings, original.labels, {});
  std::vector<std::string> tableOrder;
  for (const LabelRow& row : kLabelRows) tableOrder.push_back(row.key);
  for (const SettingsRow& row : kSettingsRows) tableOrder.push_back(row.key);
  tableOrder.push_back(kAccountsCountKey);
  // With no accounts to write, the account count must be the last key. Comparing the full list
  // also catches a key written twice or left out.
  EXPECT_EQ(store.writeOrder, tableOrder);

  Loaded back = Read(store, protector);
  EXPECT_EQ(back.settings, original.settings);
  EXPECT_EQ(back.labels, original.labels);
}

// The count decides how many accounts exist, not the keys present: the second account has no key
// of its own and is still created, with defaults. Each account gets a different identifier even
// so.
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
    // MailName1 is still in the store, yet a count of zero or less must leave it unread.
    store.values["AccountsCount"] = count;
    EXPECT_TRUE(Read(store, protector).accounts.empty()) << count;
  }
}

// A damaged or hand-edited count reads as many accounts as the bound allows, with their own keys.
TEST(Settings, AccountsCountIsBounded) {
  MemoryStore store;
  ReversingProtector protector;
  // Accounts are numbered from 1 in the file, so the last one inside the bound of 256 is
  // MailName256 and sits at index 255.
  store.values["MailName256"] = "last one read";
  store.values["MailName257"] = "beyond the bound";
  for (const char* count : {"257", "20000", "2147483647"}) {
    store.values["AccountsCount"] = count;
    const Loaded loaded = Read(store, protector);
    // The size has to be checked before back() is used, since back() on an empty vector is
    // undefined.
    ASSERT_EQ(loaded.accounts.size(), static_cast<size_t>(kMaxAccounts)) << count;
    EXPECT_STREQ(loaded.accounts.back().name, "last one read") << count;
  }
}

// The keys are spelled out here instead of being taken from the table. Renaming or moving a row in
// the table would pass the test that walks the table, but it would break existing settings files,
// and this list catches it.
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
  // Negative values are included on purpose in this record, as alignment and coordinates must keep
  // their sign on the way through text.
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
  // Despite their names, these two keys hold the width and the height. With a left edge of 10 and
  // a width of 300 the file must say 300, not 310.
  EXPECT_EQ(store.values["PosRight"], "300");
  EXPECT_EQ(store.values["PosBottom"], "400");
  EXPECT_EQ(store.values["Attention"], "0");
  EXPECT_EQ(store.values["Sound"], "1");

  Loaded back = Read(store, protector);
  EXPECT_EQ(back.settings, original.settings);
  EXPECT_EQ(back.labels, original.labels);
  // Read accounts also remember the protected form the file held, to keep if protection fails later.
  for (size_t i = 0; i < back.accounts.size(); ++i) {
    EXPECT_EQ(back.accounts[i].storedPassword, store.values["MailPSW" + std::to_string(i + 1)]);
    // The original accounts were never read from a file and have no stored form, so it is cleared
    // here; otherwise the comparison below would fail on that field.
    back.accounts[i].storedPassword.clear();
  }
  EXPECT_EQ(back.accounts, original.accounts);
}

// Accounts are stored under their position, so deleting one moves the later ones down a number.
// Keys beyond the new count are not erased; the lower count is what keeps them from being read.
TEST(Settings, SavingAfterDeletingAnAccountLeavesTheOldKeysUnread) {
  MemoryStore store;
  ReversingProtector protector;
  Loaded state;
  std::vector<MailAccount> accounts = {Account(1, "A", "a", "ua", "pa", 110), Account(2, "B", "b", "ub", "pb", 110),
                                       Account(3, "C", "c", "uc", "pc", 110)};
  WriteSettings(store, protector, state.settings, state.labels, accounts);
  // Removing the middle account makes C the second one, so its values must replace B's under
  // number 2.
  accounts.erase(accounts.begin() + 1);
  WriteSettings(store, protector, state.settings, state.labels, accounts);
  EXPECT_EQ(store.values["AccountsCount"], "2");
  EXPECT_EQ(store.values["MailName2"], "C");
  EXPECT_EQ(store.values["MailName3"], "C");  // left as it was
  Loaded back = Read(store, protector);
  ASSERT_EQ(back.accounts.size(), 2u);
  EXPECT_STREQ(back.accounts[0].name, "A");
  EXPECT_STREQ(back.accounts[1].name, "C");
  // The password must move along with the name, or C would log in with B's.
  EXPECT_STREQ(back.accounts[1].password, "pc");
}

TEST(Settings, PasswordsAreStoredProtectedAndOlderShiftedOnesStillRead) {
  MemoryStore store;
  ReversingProtector protector;
  Loaded state;
  // Bytes above 127 are in the password to show that it passes through as raw bytes, without being
  // changed or cut short.
  std::vector<MailAccount> accounts = {Account(1, "A", "h", "u", "p\xE4ss w\xFFrd~", 110)};
  WriteSettings(store, protector, state.settings, state.labels, accounts);
  const std::string stored = store.values["MailPSW1"];
  // Searching backwards from position 0 can match at the very start only, so this tests for a
  // prefix.
  EXPECT_EQ(stored.rfind(kProtectedPrefix, 0), 0u);
  // The stored value must contain neither the clear beginning of the password nor its shifted
  // form, which anyone knowing the shift could undo.
  EXPECT_EQ(stored.find("p\xE4ss"), std::string::npos);
  EXPECT_EQ(stored.find(ShiftPassword("p\xE4ss", kPasswordShift)), std::string::npos);
  EXPECT_STREQ(Read(store, protector).accounts[0].password, "p\xE4ss w\xFFrd~");

  // A settings file from an earlier version: every byte shifted, wrapping past 255.
  store.values["MailPSW1"] = ShiftPassword("old\xFApass", kPasswordShift);
  // The value has no protected prefix, and the reader has to take it as a shifted password even
  // though new saves no longer write that form.
  EXPECT_STREQ(Read(store, protector).accounts[0].password, "old\xFApass");

  // A value protected for another user can't be read: no password rather than garbage.
  WriteSettings(store, protector, state.settings, state.labels, accounts);
  // The password was saved in protected form again just above, because the shifted value planted
  // before it does not depend on the protector and would not exercise this failure.
  protector.fail = true;
  EXPECT_STREQ(Read(store, protector).accounts[0].password, "");
}

// When protection fails at a save, each account keeps the protected form the file held for it, even
// after the accounts moved; a password never goes out readable, and an older shifted form is not kept.
TEST(Settings, WhenProtectionFailsTheFileKeepsEachAccountsProtectedPassword) {
  MemoryStore store;
  ReversingProtector protector;
  Loaded state;
  WriteSettings(store, protector, state.settings, state.labels,
                {Account(1, "A", "a", "ua", "secret-a", 110), Account(2, "B", "b", "ub", "secret-b", 110)});
  // Kept for comparison, since the later save writes B under another number.
  const std::string protectedB = store.values["MailPSW2"];
  store.values["AccountsCount"] = "3";
  store.values["MailName3"] = "Old";
  // A third account is planted by hand in the shifted form, next to two that were saved with
  // protection.
  store.values["MailPSW3"] = ShiftPassword("secret-old", kPasswordShift);
  // This read must happen while the protector still works: it gives each account both its clear
  // password and the protected form to fall back on.
  Loaded loaded = Read(store, protector);
  ASSERT_EQ(loaded.accounts.size(), 3u);

  // The first account is deleted, a new one added; then protection fails.
  loaded.accounts.erase(loaded.accounts.begin());
  // The new account never came from the file, so it has a clear password but no protected form.
  // The order is now B, Old, New.
  loaded.accounts.push_back(Account(9, "New", "n", "un", "secret-new", 110));
  protector.fail = true;
  WriteSettings(store, protector, loaded.settings, loaded.labels, loaded.accounts);
  // The fallback belongs to the account, not to the key number. Leaving the old value of MailPSW1
  // in place would give B the password of the deleted account A.
  EXPECT_EQ(store.values["MailPSW1"], protectedB) << "B's protected password, now under its new number";
  EXPECT_EQ(store.values["MailPSW2"], "") << "the shifted form is as good as readable: not written again";
  EXPECT_EQ(store.values["MailPSW3"], "") << "nothing was ever protected for the new account";
  // The passwords used here share the beginning "secret", so one search over the whole store
  // covers them, and the next loop does the same for their shifted form.
  for (const auto& [key, value] : store.values) EXPECT_EQ(value.find("secret"), std::string::npos) << key;
  for (const auto& [key, value] : store.values)
    EXPECT_EQ(value.find(ShiftPassword("secret", kPasswordShift)), std::string::npos) << key;

  protector.fail = false;
  // Once protection works again, the kept value must still decode, which shows that it was copied
  // unchanged.
  EXPECT_STREQ(Read(store, protector).accounts[0].password, "secret-b");
}

// Counts may be negative and are added as they are, so 5 and -5 cancel to 0 just as if there were
// no mail.
TEST(Accounts, TotalIsTheWrappingSumOfTheCounts) {
  auto withCounts = [](std::initializer_list<int32_t> counts) {
    std::vector<MailAccount> accounts;
    for (int32_t count : counts) {
      accounts.push_back(NewMailAccount(1));
      accounts.back().messageCount = count;
    }
    return accounts;
  };
  EXPECT_EQ(TotalMessageCount({}), 0);
  EXPECT_EQ(TotalMessageCount(withCounts({3, 0, 4})), 7);
  EXPECT_EQ(TotalMessageCount(withCounts({5, -5})), 0);
  EXPECT_EQ(TotalMessageCount(withCounts({2, -5})), -3);
  // INT32_MAX + 1 must come out as INT32_MIN. Signed overflow is undefined in C++, so the sum
  // cannot rely on plain int32_t addition for this.
  EXPECT_EQ(TotalMessageCount(withCounts({INT32_MAX, 1})), INT32_MIN);
}

TEST(Base64, EncodesAndDecodesWithPaddingAndRejectsMalformedText) {
  // The last pair needs an explicit length, as a string built from the literal alone would end at
  // its zero byte. Its bytes 00 FF split into the six-bit groups 0, 15 and 60 (the last filled up
  // with two zero bits), which are A, P and 8, and one padding sign completes the four.
  const std::pair<std::string, std::string> cases[] = {
      {"", ""},        {"f", "Zg=="},        {"fo", "Zm8="},
      {"foo", "Zm9v"}, {"foob", "Zm9vYg=="}, {std::string("\0\xFF", 2), "AP8="}};
  for (const auto& [bytes, text] : cases) {
    EXPECT_EQ(base64::Encode(bytes), text);
    std::string decoded;
    ASSERT_TRUE(base64::Decode(text, decoded)) << text;
    EXPECT_EQ(decoded, bytes);
  }
  std::string ignored;
  // The rejected texts have, in order, a length that is no multiple of four, a single digit that
  // cannot make a byte, a character outside the alphabet, padding at the front, and a digit after
  // padding.
  for (const char* bad : {"Zg=", "Z===", "Zm9v!A==", "=Zm9", "Zg=a"}) EXPECT_FALSE(base64::Decode(bad, ignored)) << bad;
}
