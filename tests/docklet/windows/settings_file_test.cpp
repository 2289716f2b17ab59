// The settings section of a real profile file, read at creation and written by OnSave.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "dock_fixture.h"
#include "password_codec.h"

namespace {

// Reads the raw bytes: binary mode keeps the CRLF ends and the non-ASCII byte of the password as
// they are on disk. A file that cannot be opened yields an empty string.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

void WriteFile(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// The key is what stands before the first '=', so a value may itself hold one. Lines without '=',
// such as the section header, are skipped.
std::vector<std::string> KeysInOrder(const std::string& file) {
  std::vector<std::string> keys;
  std::istringstream lines(file);
  for (std::string line; std::getline(lines, line);)
    if (size_t eq = line.find('='); eq != std::string::npos) keys.push_back(line.substr(0, eq));
  return keys;
}

// Goes through the profile functions, so the value comes back trimmed and unquoted, unlike in
// ReadFile. "<missing>" tells an absent key from an empty value.
std::string Value(const std::string& file, const std::string& key) {
  char value[4096];
  GetPrivateProfileStringA("Docklet", key.c_str(), "<missing>", value, sizeof value, file.c_str());
  return value;
}

class SettingsFile : public DockFixture {};

TEST_F(SettingsFile, ReadAtCreationWrittenBackProtectedAndReadAgain) {
  const std::string folder = test_paths::NewTempFolder("settings");
  const std::string original = folder + "original.ini", saved = folder + "saved.ini", again = folder + "again.ini";
  // Holds '=' and a non-ASCII byte. The file gets the shifted form while the checks expect the
  // plain one, so reading has to undo the shift.
  const std::string legacyPassword = ShiftPassword("p\xE4ss=w0rd", kPasswordShift);
  // The second account has only a name, so its port must come from the default (31) and its
  // password is empty. Attention=2 must read as false, while Shadow=2 stays 2.
  WriteFile(original,
            "[Docklet]\r\nLabelNewEmail=You have {new}\r\nAttention=2\r\nShadow=2\r\nDelay=80\r\nXCoord=-4\r\n"
            "Font=Liberation Serif\r\nAccountsCount=2\r\nMailName1=Work\r\nMailServer1=127.0.0.1\r\n"
            "MailUsername1=ann\r\nMailPSW1=" +
                legacyPassword + "\r\nMailPort1=1\r\nMailName2=Spare\r\n");
  auto* slot = AddDocklet(original.c_str(), "Docklet");
  DockletInstance& instance = InstanceOf(slot);
  EXPECT_STREQ(instance.labels.newMail, "You have {new}");
  EXPECT_FALSE(instance.settings.attention);
  EXPECT_EQ(instance.settings.shadow, 2);
  EXPECT_EQ(instance.settings.animationDelay, 80);
  EXPECT_EQ(instance.settings.xCoord, -4);
  EXPECT_STREQ(instance.settings.fontName, "Liberation Serif");
  ASSERT_EQ(instance.accounts.size(), 2u);
  EXPECT_STREQ(instance.accounts[0].password, "p\xE4ss=w0rd");
  EXPECT_EQ(instance.accounts[1].port, 31);

  slot->Save(saved.c_str(), "Docklet");
  const std::string savedText = ReadFile(saved);
  EXPECT_EQ(savedText.find("p\xE4ss"), std::string::npos);
  EXPECT_EQ(savedText.find(legacyPassword), std::string::npos);
  // rfind with position 0 matches at the start only, so this asks whether the value begins with
  // the prefix.
  EXPECT_EQ(Value(saved, "MailPSW1").rfind(kProtectedPrefix, 0), 0u);
  EXPECT_EQ(Value(saved, "MailPSW2"), "") << "an empty password stays empty";
  const std::vector<std::string> keys = KeysInOrder(savedText);
  // Guards the index below: 33 keys up to and including AccountsCount, then at least five for each
  // of the two accounts.
  ASSERT_GE(keys.size(), 33u + 10u);
  EXPECT_EQ(keys.front(), "LabelNoNewEmail");
  EXPECT_EQ(keys[32], "AccountsCount");
  EXPECT_EQ(keys.back(), "MailPort2");

  // Read by another instance and saved again: the same settings, the same password.
  auto* second = AddDocklet(saved.c_str(), "Docklet");
  EXPECT_STREQ(InstanceOf(second).accounts[0].password, "p\xE4ss=w0rd");
  second->Save(again.c_str(), "Docklet");
  for (const std::string& key : keys) {
    // The stored text of a password is not held to be equal in two saves; the decoded password is
    // compared above instead.
    if (key.rfind("MailPSW", 0) != 0) {
      EXPECT_EQ(Value(again, key), Value(saved, key)) << key;
    }
  }
}

TEST_F(SettingsFile, NoFileOrNoSectionReadsDefaults) {
  const std::string folder = test_paths::NewTempFolder("settings");
  auto* slot = AddDocklet((folder + "absent.ini").c_str(), "Nothing");
  EXPECT_TRUE(InstanceOf(slot).accounts.empty());
  EXPECT_STREQ(InstanceOf(slot).labels.noNewMail, "no new e-mails");
  // A null section name must be accepted at creation as well, and also gives a docklet without
  // accounts.
  auto* other = AddDocklet((folder + "absent.ini").c_str(), nullptr);
  EXPECT_TRUE(InstanceOf(other).accounts.empty());
}

}  // namespace
