// The lines an account's check stored, as the menu and the previewer read them, and what a delete and
// a check with identities leave in the account.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "account_with_lines.h"
#include "check_rules.h"
#include "message_lines.h"

namespace {

using Lines = std::vector<std::string>;

// The count is given apart from the lines and identities, so a case can promise more or fewer
// messages than the account really holds.
MailAccount WithLines(int32_t count, const Lines& lines, const Lines& ids = {}) {
  MailAccount account = AccountWithLines(count, lines);
  account.messageIds = ids;
  return account;
}

TEST(MessageLines, StoredLinesAreTheFirstCountLinesThatExist) {
  // At 2000 characters this is well past the 1123 that a stored line is read back with.
  const std::string longLine(2000, 'y');
  const struct {
    const char* name;
    MailAccount account;
    Lines expected;
  } kCases[] = {
      {"count and lines agree", WithLines(2, {"a", "b"}), {"a", "b"}},
      {"fewer than stored", WithLines(1, {"a", "b"}), {"a"}},
      {"a count of zero or less", WithLines(-1, {"a"}), {}},
      {"more promised than stored", WithLines(5, {"a", "b"}), {"a", "b"}},
      {"an empty line among others", WithLines(3, {"a", "", "c"}), {"a", "", "c"}},
      {"cut at 1123 characters", WithLines(1, {longLine}), {std::string(1123, 'y')}},
  };
  for (const auto& c : kCases) EXPECT_EQ(StoredLines(c.account), c.expected) << c.name;
}

// A line longer than the display buffer is cut before the character that would not fit whole, in
// the code page the lines are written in.
TEST(MessageLines, ALongLineIsCutBetweenCharactersOfItsCodePage) {
  const auto ascii = [](std::size_t n) { return std::string(n, 'a'); };
  // Keeps every line that ends in it longer than 1123 bytes, so the cut really happens: 1121 + 2 +
  // 40 is 1163.
  const std::string tail(40, 'z');
  // The limit is 1123 bytes. A two-byte character after 1122 bytes would end at 1124 and is
  // dropped, while one after 1121 ends exactly on the limit and stays. The last kept byte alone
  // can't decide this: 0x9F may be a lead or a trail byte, so characters have to be followed from
  // the start of the line. GBK text made only of pairs stops at 1122, the largest even length that
  // fits.
  const struct {
    const char* name;
    unsigned codePage;
    std::string line;
    std::string expected;
  } kCases[] = {
      {"Shift_JIS: a lead byte as the last byte that fits", 932, ascii(1122) + "\x82\xA0" + tail, ascii(1122)},
      {"Shift_JIS: a character that ends on the last byte", 932, ascii(1121) + "\x82\xA0" + tail,
       ascii(1121) + "\x82\xA0"},
      // 0x9F is the trail byte of the first character and looks like a lead byte itself.
      {"Shift_JIS: a trail byte that looks like a lead byte", 932, ascii(1121) + "\x88\x9F\x88\x9F" + tail,
       ascii(1121) + "\x88\x9F"},
      {"Shift_JIS: single-byte katakana are whole", 932, ascii(1122) + "\xB1\xB2" + tail, ascii(1122) + "\xB1"},
      {"GBK: a lead byte as the last byte that fits", 936, ascii(2) + std::string(1500, '\xC4'),
       ascii(2) + std::string(1120, '\xC4')},
      {"GBK: two-byte characters from the start", 936, std::string(1500, '\xC4'), std::string(1122, '\xC4')},
      {"UTF-8: a three-byte character across the cut", 65001, ascii(1121) + "\xE3\x81\x82" + tail, ascii(1121)},
      {"UTF-8: a four-byte character across the cut", 65001, ascii(1120) + "\xF0\x9F\x98\x80" + tail, ascii(1120)},
      {"UTF-8: a two-byte character that ends on the last byte", 65001, ascii(1121) + "\xC3\xA9" + tail,
       ascii(1121) + "\xC3\xA9"},
      {"Windows-1252: every byte a character", 1252, ascii(1122) + "\xE9\xE9" + tail, ascii(1122) + "\xE9"},
      {"plain ASCII", 932, ascii(2000), ascii(1123)},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    // The second line shows that the cut shortens only the returned text: reading goes on after
    // the long line's terminator, not at the place of the cut.
    const std::vector<std::string> lines = StoredLines(WithLines(2, {c.line, "short"}), c.codePage);
    ASSERT_EQ(lines.size(), 2u);
    // The length is compared on its own because the check below reports only true or false when it
    // fails.
    EXPECT_EQ(lines[0].size(), c.expected.size());
    EXPECT_TRUE(lines[0] == c.expected);
    EXPECT_EQ(lines[1], "short");
  }
}

TEST(MessageLines, ABufferFullToTheEndIsNeverReadPast) {
  // With so large a count, only the end of the buffer can stop the reading.
  MailAccount account = WithLines(100000, {});
  std::memset(account.headerList, 'z', sizeof account.headerList);  // no terminator anywhere
  EXPECT_TRUE(StoredLines(account).empty());
  account.headerList[10] = '\0';  // one line, then bytes up to the end without a terminator
  // The bytes after the terminator never end in one of their own, so they don't count as a line.
  EXPECT_EQ(StoredLines(account), Lines{std::string(10, 'z')});
}

TEST(MessageLines, RemovingALineTakesItsIdentityAndOneFromTheCount) {
  MailAccount account = WithLines(3, {"first", "second", "third"}, {"id1", "id2", "id3"});
  EXPECT_EQ(FindStoredLine(account, "id2"), 1);
  EXPECT_EQ(FindStoredLine(account, "nope"), -1);
  // StoredLineId gives an empty text for a line without an identity, so a search for an empty one
  // must not find a line.
  EXPECT_EQ(FindStoredLine(account, ""), -1);
  RemoveStoredLine(account, 1);
  EXPECT_EQ(StoredLines(account), (Lines{"first", "third"}));
  EXPECT_EQ(account.messageIds, (Lines{"id1", "id3"}));
  EXPECT_EQ(account.messageCount, 2);
  // Each removal moves the later lines up. "third" is now at index 0, and removing index 0 twice
  // also covers the call that finds an account already empty after it.
  RemoveStoredLine(account, 0);
  RemoveStoredLine(account, 0);
  EXPECT_TRUE(StoredLines(account).empty());
  EXPECT_EQ(account.messageCount, 0);
  RemoveStoredLine(account, 0);  // nothing left to remove
  EXPECT_EQ(account.messageCount, 0);
  // The whole buffer has to be zero, not just its first byte: text left behind a terminator could
  // be read as lines again once the count is higher.
  for (char c : account.headerList) ASSERT_EQ(c, '\0');
}

TEST(MessageLines, MenuTextsAndAccountEntries) {
  // A single & in a Windows menu text marks the next letter as its shortcut, so each one is
  // doubled to be shown: one becomes two, and && becomes four.
  EXPECT_EQ(MenuItemText("Tom & Jerry && co"), "Tom && Jerry &&&& co");
  EXPECT_EQ(MenuItemText("plain"), "plain");
  MailAccount account = WithLines(-3, {});
  CopyText(account.name, "Work");
  EXPECT_EQ(AccountEntry(account), "Work (-3)");
}

TEST(MessageLines, ACheckStoresOneIdentityPerLineBesideTheLines) {
  // The literal adds its own terminator after the written one, so the list ends with an empty line
  // and sizeof counts 22 bytes.
  const char lines[] = "Ann - Hi\0Bob - Lunch\0";
  const struct {
    const char* name;
    // An empty vector is passed on as a null pointer with size 0, which is how an answer without
    // identities reaches ApplyAccountAnswer.
    std::vector<char> ids;
    Lines expected;
  } kCases[] = {
      {"one per line", {'u', '1', 0, 'u', '2', 0, 0, 0}, {"u1", "u2"}},
      {"the library lacks identities", {}, {}},
      {"fewer identities than lines", {'u', '1', 0, 0, 0}, {"u1"}},
      {"an unterminated identity is none", {'u', '1', 0, 'u', '2'}, {"u1"}},
  };
  for (const auto& c : kCases) {
    // The old identity must be gone in every case, also when the answer brings none; otherwise it
    // would be paired with a new line.
    MailAccount account = WithLines(0, {}, {"old"});
    ApplyAccountAnswer(account, 2, lines, sizeof lines, c.ids.empty() ? nullptr : c.ids.data(), c.ids.size());
    EXPECT_EQ(account.messageIds, c.expected) << c.name;
    // Asking for the second line's identity when only one or none is stored must give an empty
    // text, not read past the vector.
    EXPECT_EQ(StoredLineId(account, 1), c.expected.size() > 1 ? c.expected[1] : "") << c.name;
  }
  MailAccount failed = WithLines(1, {"kept"}, {"kept-id"});
  // This answer does carry an identity, x, so the test shows that it is ignored because of the
  // result and not for lack of data.
  ApplyAccountAnswer(failed, kNoAnswer, "reason\0", 8, "x\0", 2);
  EXPECT_EQ(failed.messageIds, Lines{"kept-id"}) << "a failed check keeps the identities of the last good one";
}

}  // namespace
