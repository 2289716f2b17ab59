// The behaviour dialog: check boxes, radio buttons and fields reach the settings only through OK;
// "Set Image" replaces the animation strip at once.
#include "config_dialog_fixture.h"

using dialog_driver::WaitUntilGone;

namespace {

// Pixels are 0xAARRGGBB with full alpha, so a painted pixel can be compared exactly and none of
// the three equals the 0 that IconCentre returns for no image.
constexpr uint32_t kRed = 0xFFFF0000u;
constexpr uint32_t kGreen = 0xFF00FF00u;
constexpr uint32_t kBlue = 0xFF0000FFu;

// Compared with BST_CHECKED rather than tested for non-zero, because a button in the indeterminate
// state also gives a non-zero value.
bool Checked(const Dialog& dialog, int id) { return IsDlgButtonChecked(dialog.Window(), id) == BST_CHECKED; }

// Adds a two-coloured animation strip and a look at the painted icon, so a test can tell from one
// pixel which picture or frame the dock was given.
class BehaviourDialog : public ConfigDialogTest {
 protected:
  // Two 16 x 16 frames side by side, red then blue.
  std::string TwoFrameStrip() {
    dockhost::RecordedImage strip;
    strip.width = 32;
    strip.height = 16;
    // Pixels are pushed row by row, 32 to a row: columns 0 to 15 are red and 16 to 31 blue.
    // Looping over columns first would mix the two frames.
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 32; ++x) strip.argb.push_back(x < 16 ? kRed : kBlue);
    const std::string path = folder_ + "strip.png";
    EXPECT_TRUE(dockhost::WritePng(strip, dockhost::Widen(path)));
    return path;
  }
  // Looks at the latest image handed over for this docklet's window, so call it after the paint in
  // question. Without any image the result is 0, not a failure.
  uint32_t IconCentre(dockhost::DockletSlot* slot) const {
    dockhost::RecordedImage icon = dock_->Recorder().LastImage(slot->Window());
    return icon.argb.empty() ? 0 : icon.At(64, 64);
  }
};

// The file can hold both choices on, but radio buttons can show just one. With "1" and "1" the
// viewer is shown, and a plain OK then stores launchApp as false although the file said 1.
TEST_F(BehaviourDialog, TheLeftClickChoiceIsShownWithTheViewerWinningAndStoredAsShown) {
  struct Case {
    const char* name;
    const char* viewer;
    const char* launch;
    bool shownViewer, shownLaunch;
  };
  const Case cases[] = {
      {"both on", "1", "1", true, false},
      {"both off", "0", "0", false, false},
      {"launch only", "0", "1", false, true},
      {"viewer only", "1", "0", true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto* slot = AddWithSettings({{"Emailviewer", c.viewer}, {"App", c.launch}});
    Open(slot, Entry::kBehaviour, [&](const Dialog& dialog) {
      EXPECT_EQ(Checked(dialog, IDC_BEHAVIOUR_VIEWER), c.shownViewer);
      EXPECT_EQ(Checked(dialog, IDC_BEHAVIOUR_LAUNCH), c.shownLaunch);
      dialog.Click(IDOK);
      EXPECT_TRUE(WaitUntilGone(dialog.Window()));
    });
    EXPECT_EQ(InstanceOf(slot).settings.emailViewer, c.shownViewer);
    EXPECT_EQ(InstanceOf(slot).settings.launchApp, c.shownLaunch);
    // Each case adds its own docklet with its own settings, so the old one is taken away first.
    dock_->RemoveDocklet(slot);
  }
}

TEST_F(BehaviourDialog, ClickingOneRadioButtonUnchecksTheOther) {
  auto* slot = AddWithSettings({{"Emailviewer", "1"}, {"App", "0"}});
  Open(slot, Entry::kBehaviour, [&](const Dialog& dialog) {
    dialog.Click(IDC_BEHAVIOUR_LAUNCH);
    EXPECT_TRUE(Checked(dialog, IDC_BEHAVIOUR_LAUNCH));
    EXPECT_FALSE(Checked(dialog, IDC_BEHAVIOUR_VIEWER));
    dialog.Click(IDC_BEHAVIOUR_VIEWER);
    EXPECT_FALSE(Checked(dialog, IDC_BEHAVIOUR_LAUNCH));
    EXPECT_TRUE(Checked(dialog, IDC_BEHAVIOUR_VIEWER));
    // The last choice differs from the one loaded, so the settings checked below can't pass by
    // staying unchanged. Escape comes between this click and OK and must not lose the choice.
    dialog.Click(IDC_BEHAVIOUR_LAUNCH);
    dialog.PressEscape();
    EXPECT_TRUE(dialog.Valid()) << "Escape does not close";
    dialog.Click(IDOK);
  });
  EXPECT_FALSE(InstanceOf(slot).settings.emailViewer);
  EXPECT_TRUE(InstanceOf(slot).settings.launchApp);
}

TEST_F(BehaviourDialog, OkStoresAnEmptyDelayAsZeroAndCutsLongPaths) {
  auto* slot = AddWithSettings({{"Delay", "-5"}, {"Soundfile", "C:\\old.wav"}, {"Once", "0"}});
  // 3 + 297 = 300 characters, of which the first 259 are expected back; that is one less than
  // MAX_PATH.
  const std::string longPath = "C:\\" + std::string(297, 's');
  Open(slot, Entry::kBehaviour, [&](const Dialog& dialog) {
    // -5 read as unsigned 32-bit is 4294967296 - 5 = 4294967291. The field is then emptied, and OK
    // must store 0, not the old -5.
    EXPECT_EQ(dialog.Text(IDC_BEHAVIOUR_DELAY), "4294967291") << "a negative delay shows unsigned";
    EXPECT_EQ(dialog.Text(IDC_BEHAVIOUR_SOUND_FILE), "C:\\old.wav");
    dialog.SetText(IDC_BEHAVIOUR_DELAY, "");
    dialog.SetText(IDC_BEHAVIOUR_SOUND_FILE, longPath);
    dialog.SetText(IDC_BEHAVIOUR_PARAMS, "/minimized");
    dialog.Click(IDC_BEHAVIOUR_ONCE);
    dialog.Click(IDC_BEHAVIOUR_ATTENTION);
    dialog.Click(IDOK);
  });
  const DockletSettings& settings = InstanceOf(slot).settings;
  EXPECT_EQ(settings.animationDelay, 0);
  EXPECT_EQ(std::string(settings.soundFile), longPath.substr(0, 259));
  EXPECT_STREQ(settings.appParams, "/minimized");
  EXPECT_TRUE(settings.animateOnce);
  // The settings above hold no Attention key, so the box starts from the default and one click
  // must leave the opposite. Comparing with DefaultSettings keeps the test right if that default
  // changes.
  EXPECT_NE(settings.attention, DefaultSettings().attention) << "the attention box was toggled";
}

TEST_F(BehaviourDialog, SetImageReplacesTheStripAtOnceAndPaintsItsFirstFrameEvenWithAnimationOff) {
  auto* slot = AddWithSettings({{"Animation", "0"}});
  // The check started at creation paints too. It must be over before images are counted, or its
  // picture would be taken for one set off by the dialog.
  WaitForCheckEnd(slot);
  DockletInstance& instance = InstanceOf(slot);
  const std::string before = instance.settings.animationFile;
  const std::string strip = TwoFrameStrip();
  Open(slot, Entry::kBehaviour, [&](const Dialog& dialog) {
    // Cancelled: nothing changes.
    const size_t images = ImagesHanded(slot);
    dialog.Click(IDC_BEHAVIOUR_SET_IMAGE);
    AnswerImageBrowser("");
    // Gives the dialog time to act on the chooser's answer; counting straight away could miss an
    // image that was still to come.
    dialog_driver::Settle(dialog.Window());
    EXPECT_EQ(ImagesHanded(slot), images);
    EXPECT_EQ(std::string(instance.settings.animationFile), before);

    dialog.Click(IDC_BEHAVIOUR_SET_IMAGE);
    AnswerImageBrowser(strip);
    dialog_driver::Settle(dialog.Window());
    // The count taken before the cancelled attempt still serves here: one more image in total
    // means that only the second answer painted.
    EXPECT_EQ(ImagesHanded(slot), images + 1);
    EXPECT_EQ(IconCentre(slot), kRed) << "the new strip's first frame";
    dialog.Close();
  });
  EXPECT_EQ(std::string(instance.settings.animationFile), strip) << "kept after the close box";
  EXPECT_TRUE(instance.icon.animationImage);
  // Frame 0, the red one, has just been painted, and the index already stands at the blue one.
  EXPECT_EQ(instance.icon.animationFrame, 1u);
  EXPECT_FALSE(instance.settings.animation);
}

TEST_F(BehaviourDialog, OkRepaintsTheStaticIconOnlyWhenAnimationIsOff) {
  auto* slot = AddWithSettings({{"Animation", "1"}, {"Img1file", SolidPng("nomail.png", kGreen)}});
  WaitForCheckEnd(slot);
  // The baseline for both halves: the first OK must leave it as it is, the second must add exactly
  // one.
  const size_t images = ImagesHanded(slot);
  Open(slot, Entry::kBehaviour, [&](const Dialog& dialog) { dialog.Click(IDOK); });
  EXPECT_EQ(ImagesHanded(slot), images) << "Animation on: nothing painted";

  Open(slot, Entry::kBehaviour, [&](const Dialog& dialog) {
    // The box was loaded as checked, so a click turns animation off; OK stores that and then
    // paints the static picture.
    dialog.Click(IDC_BEHAVIOUR_ANIMATION);
    dialog.Click(IDOK);
  });
  EXPECT_FALSE(InstanceOf(slot).settings.animation);
  EXPECT_EQ(ImagesHanded(slot), images + 1);
  EXPECT_EQ(IconCentre(slot), kGreen) << "the no-mail picture";
}

TEST_F(BehaviourDialog, TheSoundChooserOpensOnWaveAndMp3WithTheCurrentPathAndOnlyOkStoresIt) {
  const std::string current = folder_ + "chime.wav";
  const std::string chosen = folder_ + "bell.wav";
  // Creates both files empty and closes them at once, so that the paths given to the chooser name
  // files that exist.
  for (const std::string& file : {current, chosen})
    CloseHandle(CreateFileA(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
  auto* slot = AddWithSettings({{"Soundfile", current}});
  Open(slot, Entry::kBehaviour, [&](const Dialog& dialog) {
    dialog.Click(IDC_BEHAVIOUR_CHOOSE_SOUND);
    // An empty answer cancels the chooser, yet the result still tells what it showed when it
    // opened.
    ChooserSeen seen = AnswerFileChooser("Open", "");
    EXPECT_EQ(seen.fileType, "Wave-files, MP3-files(*.wav;*.mp3)");
    // Searched for rather than compared, so the test holds whether the box shows the bare name or
    // the whole path.
    EXPECT_NE(seen.fileName.find("chime.wav"), std::string::npos) << seen.fileName;
    EXPECT_EQ(dialog.Text(IDC_BEHAVIOUR_SOUND_FILE), current) << "cancelled: the field keeps its text";

    dialog.Click(IDC_BEHAVIOUR_CHOOSE_SOUND);
    AnswerFileChooser("Open", chosen);
    EXPECT_EQ(dialog.Text(IDC_BEHAVIOUR_SOUND_FILE), chosen);
    EXPECT_EQ(std::string(InstanceOf(slot).settings.soundFile), current) << "only OK stores it";

    dialog.Click(IDC_BEHAVIOUR_CHOOSE_APP);
    EXPECT_EQ(AnswerFileChooser("Open", "").fileType, "Applications(*.exe)");
    dialog.Close();
  });
  EXPECT_EQ(std::string(InstanceOf(slot).settings.soundFile), current) << "the close box stores nothing";
}

}  // namespace
