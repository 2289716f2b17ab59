// The images and overlay dialog: "Set Image", "Font" and "Color" change their settings at once, OK
// the rest; the previews are drawn afresh on every paint.
#include <algorithm>

#include "config_dialog_fixture.h"
#include "gdiplus_census.h"

using dialog_driver::WaitForDialog;
using dialog_driver::WaitUntilGone;

namespace {

// The same red in two layouts: kRed is ARGB with blue in the lowest byte, while a COLORREF has red
// there, making kRedPixel 0x000000FF. Recorded docklet images are compared with the first, screen
// pixels with the second.
constexpr uint32_t kRed = 0xFFFF0000u;
constexpr COLORREF kWhitePixel = RGB(255, 255, 255);
constexpr COLORREF kRedPixel = RGB(255, 0, 0);

// The font chooser's face name box and the colour chooser's red, green and blue fields.
constexpr int kFontFace = 0x470;
constexpr int kColorRed = 706, kColorGreen = 707, kColorBlue = 708;

bool Checked(const Dialog& dialog, int id) { return IsDlgButtonChecked(dialog.Window(), id) == BST_CHECKED; }

// A pixel of a control as it is on screen, `x`, `y` from its top-left corner.
COLORREF PixelOf(const Dialog& dialog, int id, int x, int y) {
  // PreviewPixel polls this function, so the device context has to be released on each call or the
  // handles would pile up.
  HWND control = dialog.Control(id);
  HDC dc = GetDC(control);
  const COLORREF pixel = GetPixel(dc, x, y);
  ReleaseDC(control, dc);
  return pixel;
}

// The pixel at the middle of a preview, once the paint under way (if any) has drawn it.
COLORREF PreviewPixel(const Dialog& dialog, int id, COLORREF expected) {
  // The result of the wait is not used: the pixel is read once more, so after a timeout the
  // caller's comparison shows the colour that is really there.
  dialog_driver::WaitFor([&] { return PixelOf(dialog, id, 30, 30) == expected; }, 3000);
  return PixelOf(dialog, id, 30, 30);
}

using ImagesDialog = ConfigDialogTest;

TEST_F(ImagesDialog, StoredValuesAreShownAsTheFieldsShowThemAndOkReadsThemBack) {
  // Several values sit at an edge: VAlign 3 lies past the last list index 2, Alpha 300 does not
  // fit a byte, XCoord is negative. Shadow starts at 1, so a single click has to bring it to 0.
  auto* slot = AddWithSettings({{"VAlign", "3"},
                                {"HAlign", "2"},
                                {"Alpha", "300"},
                                {"XCoord", "-1"},
                                {"YCoord", "7"},
                                {"Shadow", "1"},
                                {"UseCoords", "1"},
                                {"Textsize", "32"}});
  Open(slot, Entry::kImages, [&](const Dialog& dialog) {
    EXPECT_EQ(dialog.ComboItems(IDC_IMAGES_VALIGN), std::vector<std::string>({"Center", "Top", "Bottom"}));
    EXPECT_EQ(dialog.ComboItems(IDC_IMAGES_HALIGN), std::vector<std::string>({"Center", "Left", "Right"}));
    EXPECT_EQ(dialog.ComboSelection(IDC_IMAGES_VALIGN), -1) << "3 is no item";
    EXPECT_EQ(dialog.ComboSelection(IDC_IMAGES_HALIGN), 2);
    EXPECT_EQ(dialog.Text(IDC_IMAGES_ALPHA), "300");
    // The field shows the stored -1 as an unsigned 32-bit number, 2^32 - 1. OK has to turn this
    // text back into -1, which the xCoord check after the dialog verifies.
    EXPECT_EQ(dialog.Text(IDC_IMAGES_X), "4294967295");
    EXPECT_EQ(dialog.Text(IDC_IMAGES_Y), "7");
    EXPECT_EQ(dialog.Text(IDC_IMAGES_SIZE), "32");
    EXPECT_TRUE(Checked(dialog, IDC_IMAGES_SHADOW));
    EXPECT_TRUE(Checked(dialog, IDC_IMAGES_USE_COORDS));
    dialog.SetText(IDC_IMAGES_SIZE, "");
    dialog.Click(IDC_IMAGES_SHADOW);
    dialog.PressEscape();
    EXPECT_TRUE(dialog.Valid()) << "Escape does not close";
    dialog.Click(IDOK);
    EXPECT_TRUE(WaitUntilGone(dialog.Window()));
  });
  const DockletSettings& settings = InstanceOf(slot).settings;
  // With no item selected the combo box reports -1, and OK stores that in place of the original 3.
  EXPECT_EQ(settings.vAlign, -1);
  EXPECT_EQ(settings.hAlign, 2);
  EXPECT_EQ(settings.alpha, 300);
  EXPECT_EQ(settings.xCoord, -1);
  EXPECT_EQ(settings.yCoord, 7);
  EXPECT_EQ(settings.textSize, 0) << "an empty size";
  EXPECT_EQ(settings.shadow, 0);
  EXPECT_TRUE(settings.useCoords);
}

TEST_F(ImagesDialog, FontAndColorStayAfterTheCloseBoxWhileTheOtherEditsAreDropped) {
  auto* slot = AddWithSettings({{"Font", "Liberation Sans"},
                                {"Red", "255"},
                                {"Green", "0"},
                                {"Blue", "0"},
                                {"Textsize", "32"},
                                {"VAlign", "0"}});
  Open(slot, Entry::kImages, [&](const Dialog& dialog) {
    // These edits come before the choosers, so storing the whole dialog together with a font or
    // colour would be caught by the textSize and vAlign checks at the end.
    dialog.SetText(IDC_IMAGES_SIZE, "77");
    dialog.SelectComboItem(IDC_IMAGES_VALIGN, 2);

    dialog.Click(IDC_IMAGES_FONT);
    Dialog font = WaitForDialog("Font");
    ASSERT_TRUE(font);
    EXPECT_EQ(font.Text(kFontFace), "Liberation Sans") << "opens on the stored font";
    const std::vector<std::string> faces = font.ComboItems(kFontFace);
    const auto serif = std::find(faces.begin(), faces.end(), "Liberation Serif");
    // The list depends on the fonts installed, so the index is looked up by name. Without this
    // stop, a missing font would turn faces.end() into an index one past the list.
    ASSERT_NE(serif, faces.end());
    font.SelectComboItem(kFontFace, static_cast<int>(serif - faces.begin()));
    font.Click(IDOK);
    EXPECT_TRUE(WaitUntilGone(font.Window()));

    dialog.Click(IDC_IMAGES_COLOR);
    Dialog color = WaitForDialog("Color");
    ASSERT_TRUE(color);
    EXPECT_EQ(color.Text(kColorRed), "255") << "opens on the stored colour";
    EXPECT_EQ(color.Text(kColorGreen), "0");
    // Three different numbers, so that channels stored in the wrong order would show.
    color.SetText(kColorRed, "10");
    color.SetText(kColorGreen, "20");
    color.SetText(kColorBlue, "30");
    color.Click(IDOK);
    EXPECT_TRUE(WaitUntilGone(color.Window()));
    // The chooser's window can be gone before the click handler that opened it has finished, so
    // the dialog is left to settle before its close box is used.
    dialog_driver::Settle(dialog.Window());
    dialog.Close();
  });
  const DockletSettings& settings = InstanceOf(slot).settings;
  EXPECT_STREQ(settings.fontName, "Liberation Serif");
  EXPECT_EQ(settings.red, 10);
  EXPECT_EQ(settings.green, 20);
  EXPECT_EQ(settings.blue, 30);
  EXPECT_EQ(settings.textSize, 32) << "dropped by the close box";
  EXPECT_EQ(settings.vAlign, 0) << "dropped by the close box";
}

// The chooser's face name holds 31 characters: a longer stored name is cut, and one that then names no
// font is not preselected.
TEST_F(ImagesDialog, AFontNameTooLongForTheChooserIsCutAndNotPreselected) {
  // 39 characters, of which the first 31 are exactly "Liberation Sans Extra Condensed". The cut
  // ends on a whole word and looks like a plausible face name, yet must not appear in the box.
  const std::string longName = "Liberation Sans Extra Condensed Display";
  auto* slot = AddWithSettings({{"Font", longName}});
  Open(slot, Entry::kImages, [&](const Dialog& dialog) {
    dialog.Click(IDC_IMAGES_FONT);
    Dialog font = WaitForDialog("Font");
    ASSERT_TRUE(font);
    // Not the cut name: nothing, or what the chooser picks of itself when given no face (its first).
    const std::string shown = font.Text(kFontFace);
    const std::vector<std::string> faces = font.ComboItems(kFontFace);
    EXPECT_NE(shown, longName.substr(0, 31));
    EXPECT_TRUE(shown.empty() || (!faces.empty() && shown == faces.front())) << shown;
    font.Click(IDCANCEL);
    EXPECT_TRUE(WaitUntilGone(font.Window()));
    // OK stores the dialog's own fields. The font name has to come through with all 39 characters,
    // not in the shortened form.
    dialog.Click(IDOK);
  });
  EXPECT_EQ(std::string(InstanceOf(slot).settings.fontName), longName) << "cancelled: unchanged";
}

TEST_F(ImagesDialog, SetImageRepaintsThePreviewsAndTheIconAndAnUnloadableImageShowsWhite) {
  // Both previews start out white, so a later red pixel can only come from the chosen image.
  // Animation is on to show that the dock is handed a still image all the same.
  auto* slot = AddWithSettings(
      {{"Img1file", folder_ + "missing-1.png"}, {"Img2file", folder_ + "missing-2.png"}, {"Animation", "1"}});
  WaitForCheckEnd(slot);
  const std::string red = SolidPng("red.png", kRed);
  Open(slot, Entry::kImages, [&](const Dialog& dialog) {
    for (int preview : {IDC_IMAGES_NO_MAIL_PREVIEW, IDC_IMAGES_NEW_MAIL_PREVIEW})
      EXPECT_EQ(PreviewPixel(dialog, preview, kWhitePixel), kWhitePixel) << "no image: plain white";
    // Counted before the cancelled attempt and not again, so the +1 further down covers both
    // attempts: none from the first, one from the second.
    const size_t images = ImagesHanded(slot);
    dialog.Click(IDC_IMAGES_SET_NO_MAIL);
    AnswerImageBrowser("");
    dialog_driver::Settle(dialog.Window());
    EXPECT_EQ(ImagesHanded(slot), images) << "cancelled: no repaint";

    dialog.Click(IDC_IMAGES_SET_NO_MAIL);
    AnswerImageBrowser(red);
    dialog_driver::Settle(dialog.Window());
    EXPECT_EQ(PreviewPixel(dialog, IDC_IMAGES_NO_MAIL_PREVIEW, kRedPixel), kRedPixel);
    EXPECT_EQ(PreviewPixel(dialog, IDC_IMAGES_NEW_MAIL_PREVIEW, kWhitePixel), kWhitePixel);
    // ASSERT, because the next line reads the last image handed over, which would be an older one
    // if none had arrived.
    ASSERT_EQ(ImagesHanded(slot), images + 1) << "the static icon, whatever the animation setting";
    EXPECT_EQ(dock_->Recorder().LastImage(slot->Window()).At(64, 64), kRed);
    dialog.Close();
  });
  EXPECT_EQ(std::string(InstanceOf(slot).settings.imageNoMail), red) << "kept after the close box";
}

TEST_F(ImagesDialog, EveryPaintLoadsEachPreviewOnceAndDeletesEverythingItMade) {
  auto* slot = AddWithSettings({{"Img1file", SolidPng("a.png", kRed)}, {"Img2file", SolidPng("b.png", kRed)}});
  WaitForCheckEnd(slot);
  // With 20 paints and two previews the image count must lie between 40 and 44, the upper bound
  // leaving room for two extra paints.
  constexpr int kPaints = 20;
  Open(slot, Entry::kImages, [&](const Dialog& dialog) {
    // A paint the dialog still owes from its opening would count too: have it done first.
    UpdateWindow(dialog.Window());
    render_test::GdiPlusCensus census({module_->module});
    ASSERT_TRUE(census.Active());
    // SendMessageA returns only after the window procedure has handled the message, so all 20
    // paints are finished when the tally is taken. Sent this way, WM_PAINT arrives even if no part
    // of the window is invalid.
    for (int i = 0; i < kPaints; ++i) SendMessageA(dialog.Window(), WM_PAINT, 0, 0);
    const render_test::GdiPlusTally tally = census.Tally();
    using render_test::GdiPlusKind;
    // The window manager may still slip in a paint of its own; a picture loaded twice per paint would
    // show as twice the count.
    const int images = tally.Created(GdiPlusKind::kImage);
    EXPECT_GE(images, 2 * kPaints) << "each picture loaded once per paint";
    EXPECT_LE(images, 2 * (kPaints + 2)) << "each picture loaded once per paint";
    EXPECT_EQ(images % 2, 0) << "both pictures, every paint";
    EXPECT_EQ(tally.Deleted(GdiPlusKind::kImage), images);
    EXPECT_EQ(tally.Created(GdiPlusKind::kGraphics), images);
    EXPECT_EQ(tally.Deleted(GdiPlusKind::kGraphics), images);
    EXPECT_EQ(tally.TotalCreated(), tally.TotalDeleted()) << "nothing left behind";
    dialog.Close();
  });
}

}  // namespace
