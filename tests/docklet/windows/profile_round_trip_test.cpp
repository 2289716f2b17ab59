// What the docklet saves through the real profile functions reads back exactly at the next start:
// the profile functions trim blanks and strip one pair of enclosing quotes, so texts that begin or end
// with them must be written so that they survive.
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "dock_fixture.h"

namespace {

struct TextCase {
  const char* name;
  std::string text;
};

const TextCase kTexts[] = {
    {"double quotes", "\"quoted\""},
    {"single quotes", "'single'"},
    {"blanks around", " padded "},
    {"leading blank", " lead"},
    {"trailing blank", "trail "},
    {"tabs around", "\ttabbed\t"},
    {"only blanks", "   "},
    {"a quote at the start only", "\"half"},
    {"a quote at the end only", "half\""},
    {"one quote", "\""},
    {"quotes inside", "a \"b\" c"},
    {"doubled quotes around", "\"\"twice\"\""},
    {"mixed quotes", "'x\""},
    {"equals and semicolon", "a=b; c"},
    {"plain", "plain text"},
};

class ProfileRoundTrip : public DockFixture {
 protected:
  // Saves `slot` to a fresh file and returns the record of a docklet created from it.
  DockletInstance& SavedAndReadAgain(dockhost::DockletSlot* slot) {
    const std::string file = test_paths::NewTempFolder("profile") + "settings.ini";
    slot->Save(file.c_str(), "Docklet");
    return InstanceOf(AddDocklet(file.c_str(), "Docklet"));
  }
};

TEST_F(ProfileRoundTrip, TextsWithBlanksAndQuotesReadBackExactly) {
  for (const TextCase& c : kTexts) {
    auto* slot = AddDocklet();
    DockletInstance& written = InstanceOf(slot);
    CopyText(written.labels.newMail, c.text.c_str());
    CopyText(written.settings.appParams, c.text.c_str());
    CopyText(written.settings.fontName, c.text.c_str());
    MailAccount& account = written.AddAccount();
    CopyText(account.name, c.text.c_str());
    CopyText(account.username, c.text.c_str());
    CopyText(account.password, c.text.c_str());
    CopyText(account.host, "127.0.0.1");
    account.port = 1;  // refused at once: the checks at creation end quickly

    DockletInstance& read = SavedAndReadAgain(slot);
    EXPECT_EQ(read.labels.newMail, c.text) << c.name;
    EXPECT_EQ(read.settings.appParams, c.text) << c.name;
    EXPECT_EQ(read.settings.fontName, c.text) << c.name;
    ASSERT_EQ(read.accounts.size(), 1u) << c.name;
    EXPECT_EQ(read.accounts[0].name, c.text) << c.name;
    EXPECT_EQ(read.accounts[0].username, c.text) << c.name;
    EXPECT_EQ(read.accounts[0].password, c.text) << c.name;
  }
}

// The longest text each field holds, also when it must be written quoted.
TEST_F(ProfileRoundTrip, LongestValuesReadBackWhole) {
  for (const char* ends : {"x", " ", "\""}) {
    auto* slot = AddDocklet();
    DockletInstance& written = InstanceOf(slot);
    const std::string label = ends + std::string(kFieldSize - 3, 'L') + ends;
    const std::string path = ends + std::string(kPathSize - 3, 'P') + ends;
    CopyText(written.labels.checking, label.c_str());
    CopyText(written.settings.soundFile, path.c_str());
    MailAccount& account = written.AddAccount();
    const std::string password(kFieldSize - 1, 'p');
    CopyText(account.password, password.c_str());
    CopyText(account.host, "127.0.0.1");
    account.port = 1;

    DockletInstance& read = SavedAndReadAgain(slot);
    EXPECT_EQ(read.labels.checking, label) << "ends " << ends;
    EXPECT_EQ(read.settings.soundFile, path) << "ends " << ends;
    ASSERT_EQ(read.accounts.size(), 1u);
    EXPECT_EQ(read.accounts[0].password, password) << "a password as long as the field";
  }
}

TEST_F(ProfileRoundTrip, NegativeAndExtremeNumbersReadBackExactly) {
  auto* slot = AddDocklet();
  DockletInstance& written = InstanceOf(slot);
  written.settings.xCoord = -4;
  written.settings.yCoord = INT32_MIN;
  written.settings.textSize = INT32_MAX;
  written.settings.shadow = -1;
  written.settings.animationDelay = 0;
  written.settings.previewerLeft = -1200;
  written.settings.previewerTop = -32768;
  MailAccount& account = written.AddAccount();
  CopyText(account.host, "127.0.0.1");
  account.port = 1;

  DockletInstance& read = SavedAndReadAgain(slot);
  EXPECT_EQ(read.settings.xCoord, -4);
  EXPECT_EQ(read.settings.yCoord, INT32_MIN);
  EXPECT_EQ(read.settings.textSize, INT32_MAX);
  EXPECT_EQ(read.settings.shadow, -1);
  EXPECT_EQ(read.settings.animationDelay, 0);
  EXPECT_EQ(read.settings.previewerLeft, -1200);
  EXPECT_EQ(read.settings.previewerTop, -32768);
  ASSERT_EQ(read.accounts.size(), 1u);
  EXPECT_EQ(read.accounts[0].port, 1);
}

}  // namespace
