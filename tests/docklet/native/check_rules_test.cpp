/*
 * Runs tables of cases against the rules that turn the result of a mail check into what the
 * docklet shows and plays. ApplyAccountAnswer updates one account and reports whether its count
 * rose; ConcludeCheck and DecideSound take a total and such a flag, which the tables here supply
 * directly. Cases share no changing state, since accounts and settings are built afresh for each
 * one. The case name is printed on a failure, so it should say what sets the case apart.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "check_rules.h"
#include "sound_rule.h"

namespace {

// CopyText fills the fixed header buffer from a C string, so this helper can store one line at
// most; the text ends at its first terminator.
MailAccount WithCount(int32_t count, const char* lines = "") {
  MailAccount account = NewMailAccount(1);
  account.messageCount = count;
  CopyText(account.headerList, lines);
  return account;
}

}  // namespace

// What a failed comparison of two conclusions prints.
void PrintTo(const CheckConclusion& c, std::ostream* out) {
  *out << "{start " << c.startAnimation << ", attention " << c.attention << ", new \"" << c.newMailLabel << "\", stop "
       << c.stopAnimation << ", first frame " << c.paintFirstFrame << ", static " << c.paintStatic << ", final \""
       << c.finalLabel << "\"}";
}

// A rise means the new count is greater than the stored one, not that mail exists: 5 to 2 leaves
// two messages but is no rise, while -5 to -2 is one. kNoAnswer is not a count, so it must neither
// be stored nor compared as one.
TEST(CheckRules, AnAnswerReplacesCountAndLinesAndTellsARise) {
  struct Case {
    const char* name;
    int32_t previous;
    int32_t result;
    bool rise;
    int32_t stored;
  };
  const Case cases[] = {
      {.name = "first messages", .previous = 0, .result = 3, .rise = true, .stored = 3},
      {.name = "unchanged", .previous = 3, .result = 3, .rise = false, .stored = 3},
      {.name = "fewer", .previous = 5, .result = 2, .rise = false, .stored = 2},
      {.name = "all gone", .previous = 2, .result = 0, .rise = false, .stored = 0},
      {.name = "a rise between odd negative counts", .previous = -5, .result = -2, .rise = true, .stored = -2},
      {.name = "a failed check keeps count and lines", .previous = 4, .result = kNoAnswer, .rise = false, .stored = 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MailAccount account = WithCount(c.previous, "old line");
    // Lines are packed one after another, each with its own terminator. The literal adds one more,
    // so sizeof passes 22 bytes: 8 + 1 for the first line, 11 + 1 for the second and the closing
    // zero.
    const char lines[] = "Ann - Hi\0Bob - Lunch\0";
    // The return value has to be judged against the count from before the call, because the same
    // call overwrites it.
    EXPECT_EQ(ApplyAccountAnswer(account, c.result, lines, sizeof lines), c.rise);
    EXPECT_EQ(account.messageCount, c.stored);
    // The string comparison stops at the first terminator, so it sees the first packed line alone.
    // That is enough to tell replaced lines from kept ones.
    EXPECT_STREQ(account.headerList, c.result == kNoAnswer ? "old line" : "Ann - Hi");
  }
}

// A rise fills newMailLabel and either starts the animation or, with animation off, paints the
// static image. A total of exactly 0 stops the animation and paints its first frame or the static
// image by the same setting. With neither, just the final label is set, so a running animation is
// not restarted by an unchanged count.
TEST(CheckRules, WhatAFinishedCheckDoes) {
  const LabelSet labels = DefaultLabels();
  struct Case {
    const char* name;
    int32_t total;
    bool newMail;
    bool animation;
    bool attention;
    std::vector<std::string> failed;
    CheckConclusion expected;
  };
  // Members left out of an expected conclusion keep their defaults, so each case also demands that
  // nothing else happens. For the total of 2 with Work and Home failed, newMailLabel must stay "2
  // new e-mails" while finalLabel gains the suffix.
  const Case cases[] = {
      {.name = "first check with 3 messages",
       .total = 3,
       .newMail = true,
       .animation = true,
       .attention = true,
       .expected =
           {.startAnimation = true, .attention = true, .newMailLabel = "3 new e-mails", .finalLabel = "3 new e-mails"}},
      {.name = "the same messages again: the animation timer goes on",
       .total = 3,
       .newMail = false,
       .animation = true,
       .attention = true,
       .expected = {.finalLabel = "3 new e-mails"}},
      {.name = "everything gone, animation on",
       .total = 0,
       .newMail = false,
       .animation = true,
       .attention = true,
       .expected = {.stopAnimation = true, .paintFirstFrame = true, .finalLabel = "no new e-mails"}},
      {.name = "everything gone, animation off",
       .total = 0,
       .newMail = false,
       .animation = false,
       .attention = true,
       .expected = {.stopAnimation = true, .paintStatic = true, .finalLabel = "no new e-mails"}},
      {.name = "a rise with attention and animation off",
       .total = 1,
       .newMail = true,
       .animation = false,
       .attention = false,
       .expected = {.newMailLabel = "1 new e-mails", .paintStatic = true, .finalLabel = "1 new e-mails"}},
      {.name = "a negative total is shown as it is",
       .total = -2,
       .newMail = false,
       .animation = true,
       .attention = false,
       .expected = {.finalLabel = "-2 new e-mails"}},
      {.name = "accounts that could not be checked are named in the final label only",
       .total = 2,
       .newMail = true,
       .animation = true,
       .attention = false,
       .failed = {"Work", "Home"},
       .expected = {.startAnimation = true,
                    .newMailLabel = "2 new e-mails",
                    .finalLabel = "2 new e-mails (failed: Work, Home)"}},
      {.name = "a failed account and no mail",
       .total = 0,
       .newMail = false,
       .animation = true,
       .attention = false,
       .failed = {"Work"},
       .expected = {.stopAnimation = true, .paintFirstFrame = true, .finalLabel = "no new e-mails (failed: Work)"}},
  };
  for (const Case& c : cases) {
    // Fresh defaults for each case keep one case's switches from reaching the next.
    DockletSettings settings = DefaultSettings();
    settings.animation = c.animation;
    settings.attention = c.attention;
    EXPECT_EQ(ConcludeCheck(c.total, c.newMail, settings, labels, c.failed), c.expected) << c.name;
  }
}

// The template for no mail is used literally. With a total of 0 the text "none {new}" must come
// out with its braces, not as "none 0".
TEST(CheckRules, TemplatesWithoutSubstitutionStayAsTheyAre) {
  LabelSet labels = DefaultLabels();
  CopyText(labels.noNewMail, "none {new}");
  EXPECT_EQ(ConcludeCheck(0, false, DefaultSettings(), labels, {}).finalLabel, "none {new}");
}

// Playing needs a positive total, the arrival flag, a loaded library, the sound setting and
// nothing playing yet. Stopping needs a total of exactly 0 without the arrival flag, and something
// playing. A negative total does neither, and with the setting off even a playing sound is left
// alone.
TEST(SoundRule, PlaysOnArrivalAndStopsWhenTheMailIsGone) {
  struct Case {
    const char* name;
    int32_t total;
    bool newMail;
    bool loaded;
    bool soundOn;
    int playing;
    SoundAction expected;
  };
  // A playing value of 0 means silence and 7 stands for a sound in progress.
  const Case cases[] = {
      {.name = "new mail, nothing playing",
       .total = 1,
       .newMail = true,
       .loaded = true,
       .soundOn = true,
       .playing = 0,
       .expected = SoundAction::kPlay},
      {.name = "new mail, already playing",
       .total = 1,
       .newMail = true,
       .loaded = true,
       .soundOn = true,
       .playing = 7,
       .expected = SoundAction::kNone},
      {.name = "mail gone while playing",
       .total = 0,
       .newMail = false,
       .loaded = true,
       .soundOn = true,
       .playing = 7,
       .expected = SoundAction::kStop},
      {.name = "mail gone, nothing playing",
       .total = 0,
       .newMail = false,
       .loaded = true,
       .soundOn = true,
       .playing = 0,
       .expected = SoundAction::kNone},
      {.name = "mail waits, nothing new",
       .total = 3,
       .newMail = false,
       .loaded = true,
       .soundOn = true,
       .playing = 7,
       .expected = SoundAction::kNone},
      {.name = "no total but the arrival flag",
       .total = 0,
       .newMail = true,
       .loaded = true,
       .soundOn = true,
       .playing = 7,
       .expected = SoundAction::kNone},
      {.name = "library not loaded",
       .total = 1,
       .newMail = true,
       .loaded = false,
       .soundOn = true,
       .playing = 0,
       .expected = SoundAction::kNone},
      {.name = "sound off",
       .total = 1,
       .newMail = true,
       .loaded = true,
       .soundOn = false,
       .playing = 0,
       .expected = SoundAction::kNone},
      {.name = "sound off while playing",
       .total = 0,
       .newMail = false,
       .loaded = true,
       .soundOn = false,
       .playing = 7,
       .expected = SoundAction::kNone},
      {.name = "negative total with the arrival flag",
       .total = -1,
       .newMail = true,
       .loaded = true,
       .soundOn = true,
       .playing = 0,
       .expected = SoundAction::kNone},
      {.name = "negative total while playing",
       .total = -1,
       .newMail = false,
       .loaded = true,
       .soundOn = true,
       .playing = 7,
       .expected = SoundAction::kNone},
  };
  for (const Case& c : cases)
    EXPECT_EQ(DecideSound(c.total, c.newMail, c.loaded, c.soundOn, c.playing), c.expected) << c.name;
}
