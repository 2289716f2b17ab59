#include <gtest/gtest.h>

#include <cstring>

#include "check_rules.h"
#include "sound_rule.h"

namespace {

MailAccount WithCount(int32_t count, const char* lines = "") {
  MailAccount account = NewMailAccount(1);
  account.messageCount = count;
  CopyText(account.headerList, lines);
  return account;
}

}  // namespace

TEST(CheckRules, AnAnswerReplacesCountAndLinesAndTellsARise) {
  struct Case {
    int32_t previous;
    int32_t result;
    bool rise;
    int32_t stored;
  };
  const Case cases[] = {{0, 3, true, 3},  {3, 3, false, 3},   {5, 2, false, 2},
                        {2, 0, false, 0}, {-5, -2, true, -2}, {4, kNoAnswer, false, 4}};
  for (const Case& c : cases) {
    MailAccount account = WithCount(c.previous, "old line");
    const char lines[] = "Ann - Hi\0Bob - Lunch\0";
    EXPECT_EQ(ApplyAccountAnswer(account, c.result, lines, sizeof lines), c.rise) << c.previous << "->" << c.result;
    EXPECT_EQ(account.messageCount, c.stored);
    // A failed check keeps the lines of the last good one.
    EXPECT_STREQ(account.headerList, c.result == kNoAnswer ? "old line" : "Ann - Hi");
  }
}

TEST(CheckRules, TotalIsTheSignedSum) {
  EXPECT_EQ(TotalMessageCount({}), 0);
  EXPECT_EQ(TotalMessageCount({WithCount(2), WithCount(1)}), 3);
  EXPECT_EQ(TotalMessageCount({WithCount(2), WithCount(-5)}), -3);
  EXPECT_EQ(TotalMessageCount({WithCount(INT32_MAX), WithCount(1)}), INT32_MIN);
}

TEST(CheckRules, WhatAFinishedCheckDoes) {
  const LabelSet labels = DefaultLabels();
  struct Case {
    int32_t total;
    bool newMail;
    bool animation;
    bool attention;
    std::vector<std::string> failed;
    CheckConclusion expected;
  };
  auto conclusion = [](bool start, bool attention, std::string newLabel, bool stop, bool firstFrame, bool paintStatic,
                       std::string finalLabel) {
    CheckConclusion c;
    c.startAnimation = start;
    c.attention = attention;
    c.newMailLabel = std::move(newLabel);
    c.stopAnimation = stop;
    c.paintFirstFrame = firstFrame;
    c.paintStatic = paintStatic;
    c.finalLabel = std::move(finalLabel);
    return c;
  };
  const Case cases[] = {
      // first check with 3 messages
      {3, true, true, true, {}, conclusion(true, true, "3 new e-mails", false, false, false, "3 new e-mails")},
      // same messages again: nothing new, the animation timer goes on
      {3, false, true, true, {}, conclusion(false, false, "", false, false, false, "3 new e-mails")},
      // everything gone
      {0, false, true, true, {}, conclusion(false, false, "", true, true, false, "no new e-mails")},
      {0, false, false, true, {}, conclusion(false, false, "", true, false, true, "no new e-mails")},
      // a rise with attention and animation off
      {1, true, false, false, {}, conclusion(false, false, "1 new e-mails", false, false, true, "1 new e-mails")},
      {-2, false, true, false, {}, conclusion(false, false, "", false, false, false, "-2 new e-mails")},
      // accounts that could not be checked are named in the final label only
      {2,
       true,
       true,
       false,
       {"Work", "Home"},
       conclusion(true, false, "2 new e-mails", false, false, false, "2 new e-mails (failed: Work, Home)")},
      {0,
       false,
       true,
       false,
       {"Work"},
       conclusion(false, false, "", true, true, false, "no new e-mails (failed: Work)")},
  };
  for (const Case& c : cases) {
    DockletSettings settings = DefaultSettings();
    settings.animation = c.animation;
    settings.attention = c.attention;
    CheckConclusion actual = ConcludeCheck(c.total, c.newMail, settings, labels, c.failed);
    SCOPED_TRACE(c.expected.finalLabel);
    EXPECT_EQ(actual.startAnimation, c.expected.startAnimation);
    EXPECT_EQ(actual.attention, c.expected.attention);
    EXPECT_EQ(actual.newMailLabel, c.expected.newMailLabel);
    EXPECT_EQ(actual.stopAnimation, c.expected.stopAnimation);
    EXPECT_EQ(actual.paintFirstFrame, c.expected.paintFirstFrame);
    EXPECT_EQ(actual.paintStatic, c.expected.paintStatic);
    EXPECT_EQ(actual.finalLabel, c.expected.finalLabel);
  }
}

TEST(CheckRules, TemplatesWithoutSubstitutionStayAsTheyAre) {
  LabelSet labels = DefaultLabels();
  CopyText(labels.noNewMail, "none {new}");
  EXPECT_EQ(ConcludeCheck(0, false, DefaultSettings(), labels, {}).finalLabel, "none {new}");
}

TEST(SoundRule, Table) {
  struct Case {
    int32_t total;
    bool newMail;
    bool loaded;
    bool soundOn;
    int playing;
    SoundAction expected;
  };
  const Case cases[] = {
      {1, true, true, true, 0, SoundAction::kPlay},   {1, true, true, true, 7, SoundAction::kNone},
      {0, false, true, true, 7, SoundAction::kStop},  {0, false, true, true, 0, SoundAction::kNone},
      {3, false, true, true, 7, SoundAction::kNone},  {0, true, true, true, 7, SoundAction::kNone},
      {1, true, false, true, 0, SoundAction::kNone},  {1, true, true, false, 0, SoundAction::kNone},
      {0, false, true, false, 7, SoundAction::kNone}, {-1, true, true, true, 0, SoundAction::kNone},
      {-1, false, true, true, 7, SoundAction::kNone},
  };
  for (const Case& c : cases)
    EXPECT_EQ(DecideSound(c.total, c.newMail, c.loaded, c.soundOn, c.playing), c.expected)
        << c.total << " " << c.newMail << " " << c.loaded << " " << c.soundOn << " " << c.playing;
}
