// Every configuration dialog as it runs: its caption, size and font, and each control in tab order with
// its id, class, text, rectangle (in the dialog's own dialog units) and the styles that matter, against
// the table of what the dialog is meant to be.
#include <cstdio>

#include "config_dialog_fixture.h"

namespace {

// One expected control. The styles are a minimum, not the full set: extra bits on the real control
// pass, except in the part that tells its kind and, for all but radio buttons, in WS_TABSTOP,
// which are compared exactly.
struct Row {
  int id;  // -1: a static nothing addresses
  const char* className;
  const char* text;         // nullptr: filled at run time (edit fields, lists), not compared
  int x, y, width, height;  // height -1: a drop-down combo box, which reports its closed height
  DWORD style = 0;          // bits that must be set (the control's kind included)
  DWORD exStyle = 0;
};

// The kinds of control, with what each must have.
Row Ok(int x, int y) { return {IDOK, "Button", "OK", x, y, 50, 14, BS_DEFPUSHBUTTON | WS_TABSTOP}; }
// The helpers fill in the class and the styles that belong to a kind, so a table row states only
// what differs. Controls that fit no helper, such as list boxes and preview frames, are written
// out as plain rows.
Row Push(int id, const char* text, int x, int y, int w, int h) {
  return {id, "Button", text, x, y, w, h, BS_PUSHBUTTON | WS_TABSTOP};
}
// Labels carry id -1 and no WS_TABSTOP. Leaving the tab stop out is a demand too: a label that has
// one fails.
Row Label(const char* text, int x, int y, int w, int h, DWORD style = SS_LEFT) {
  return {-1, "Static", text, x, y, w, h, style};
}
// The text is nullptr because the dialog fills its edit fields with settings; only place, kind and
// styles are compared.
Row Edit(int id, int x, int y, int w, int h, DWORD style = 0) {
  return {id, "Edit", nullptr, x, y, w, h, ES_AUTOHSCROLL | WS_TABSTOP | style};
}
Row Check(int id, const char* text, int x, int y, int w, int h, DWORD exStyle = 0) {
  return {id, "Button", text, x, y, w, h, BS_AUTOCHECKBOX | WS_TABSTOP, exStyle};
}
// WS_TABSTOP is left out here since the comparison skips it for radio buttons. A caller passes
// WS_GROUP for the button that begins a group, or 0.
Row Radio(int id, const char* text, int x, int y, int w, int h, DWORD style) {
  return {id, "Button", text, x, y, w, h, BS_AUTORADIOBUTTON | BS_NOTIFY | style};
}
// The empty text is compared, unlike nullptr: a group box with a caption of its own would fail.
Row Group(int x, int y, int w, int h) { return {-1, "Button", "", x, y, w, h, BS_GROUPBOX}; }
// A combo box hands its vertical scroll bar to its drop-down list at run time.
Row Combo(int id, int x, int y, int w, DWORD style) {
  // The height of -1 makes the comparison leave out the bottom edge; left, top and width still
  // count.
  return {id, "ComboBox", nullptr, x, y, w, -1, WS_TABSTOP | style};
}

// Width and height are those of the client area, in dialog units. The rows stand in tab order and
// are matched by position, so a row left out shifts every row after it and brings a run of
// failures.
struct Template {
  Entry entry;
  int width, height;
  std::vector<Row> rows;
};

const std::vector<Template>& Templates() {
  // Built on the first call and kept for the rest of the run, so the returned reference stays
  // valid.
  static const std::vector<Template> kTemplates = {
      {Entry::kAccounts,
       262,
       183,
       {Ok(105, 165),
        Label("Here you can configure all the mail-accounts you are using.", 5, 5, 195, 15),
        {IDC_ACCOUNT_LIST, "ListBox", nullptr, 3, 24, 75, 135, LBS_NOTIFY | LBS_NOINTEGRALHEIGHT | WS_TABSTOP},
        Push(IDC_ACCOUNT_ADD, "Add new", 88, 25, 50, 14),
        Push(IDC_ACCOUNT_SAVE, "Save current", 141, 25, 55, 14),
        Push(IDC_ACCOUNT_DELETE, "Delete current", 201, 25, 59, 14),
        Label("Name:", 95, 45, 22, 8),
        Edit(IDC_ACCOUNT_NAME, 120, 43, 136, 12),
        Label("Host:", 99, 62, 18, 8),
        Edit(IDC_ACCOUNT_HOST, 120, 60, 136, 12),
        Label("Username:", 82, 82, 35, 8),
        Edit(IDC_ACCOUNT_USERNAME, 120, 80, 136, 12),
        Label("Password:", 83, 101, 34, 8),
        Edit(IDC_ACCOUNT_PASSWORD, 120, 100, 136, 12, ES_PASSWORD),
        Label("Port:", 101, 120, 16, 8),
        Edit(IDC_ACCOUNT_PORT, 120, 120, 28, 12, ES_NUMBER),
        Push(IDC_ACCOUNT_SIGN_IN, "Sign in...", 156, 119, 55, 14),
        {IDC_ACCOUNT_SIGN_IN_STATUS, "Static", "", 82, 138, 176, 24, SS_LEFT}}},
      {Entry::kBehaviour,
       252,
       242,
       {Ok(100, 225),
        Label("Here you can change the docklets behaviour.", 5, 6, 235, 11),
        Check(IDC_BEHAVIOUR_ATTENTION, "Do Object Dock's &default attention animation", 18, 34, 230, 9),
        Group(18, 47, 225, 60),
        Check(IDC_BEHAVIOUR_ANIMATION, "&Play an animation", 18, 47, 71, 10),
        Push(IDC_BEHAVIOUR_SET_IMAGE, "Set &Image", 88, 57, 50, 14),
        Label("Animation file", 28, 61, 42, 8),
        Label("Animation delay", 28, 77, 50, 8),
        Edit(IDC_BEHAVIOUR_DELAY, 92, 75, 40, 12, ES_NUMBER | ES_RIGHT),
        Check(IDC_BEHAVIOUR_ONCE, "&Play the animation only once", 28, 94, 106, 10),
        Group(18, 112, 225, 28),
        Check(IDC_BEHAVIOUR_SOUND, "&Play a sound", 18, 112, 57, 10),
        Label("Sound file", 25, 124, 32, 8),
        Edit(IDC_BEHAVIOUR_SOUND_FILE, 61, 122, 157, 12),
        Push(IDC_BEHAVIOUR_CHOOSE_SOUND, "...", 221, 122, 15, 14),
        Label("On arrival of new e-mail, do:", 5, 22, 88, 8),
        Label("On leftclick, do:", 4, 148, 50, 8, SS_LEFT | WS_GROUP),
        Radio(IDC_BEHAVIOUR_VIEWER, "&Show built-in e-mail viewer", 25, 160, 99, 10, 0),
        Group(25, 176, 215, 43),
        Label("Application", 30, 188, 36, 8),
        Edit(IDC_BEHAVIOUR_APP, 69, 186, 150, 12),
        Push(IDC_BEHAVIOUR_CHOOSE_APP, "...", 221, 185, 15, 14),
        Label("Parameters", 29, 203, 36, 8),
        Edit(IDC_BEHAVIOUR_PARAMS, 69, 201, 150, 12),
        Radio(IDC_BEHAVIOUR_LAUNCH, "Launch application:", 25, 176, 78, 10, WS_GROUP)}},
      {Entry::kImages,
       222,
       284,
       {Ok(80, 265),
        Label("Here you can configure the images displayed by this docklet.", 5, 5, 210, 10),
        Label("Imaged shown when there is no new e-mail", 5, 20, 136, 8),
        {IDC_IMAGES_NO_MAIL_PREVIEW, "Static", "", 5, 30, 45, 40, SS_BLACKFRAME},
        Push(IDC_IMAGES_SET_NO_MAIL, "Set Image", 55, 33, 50, 14),
        Label("Imaged shown when there is new e-mail", 6, 73, 126, 8),
        {IDC_IMAGES_NEW_MAIL_PREVIEW, "Static", "", 6, 93, 45, 40, SS_BLACKFRAME},
        Push(IDC_IMAGES_SET_NEW_MAIL, "Set Image", 55, 95, 50, 14),
        Label("(only shown when there is no animation specified)", 9, 82, 176, 8),
        Label("Text overlay settings", 5, 138, 66, 8),
        Push(IDC_IMAGES_FONT, "Font", 10, 150, 51, 15),
        Push(IDC_IMAGES_COLOR, "Color", 10, 169, 51, 15),
        Combo(IDC_IMAGES_VALIGN, 65, 202, 90, CBS_DROPDOWNLIST),
        Label("Vert. aligment:", 13, 204, 46, 8),
        Combo(IDC_IMAGES_HALIGN, 65, 218, 90, CBS_DROPDOWNLIST),
        Label("Hor. aligment:", 15, 221, 44, 8),
        Label("Size:", 70, 155, 16, 8),
        Edit(IDC_IMAGES_SIZE, 92, 152, 40, 12),
        Edit(IDC_IMAGES_ALPHA, 92, 168, 40, 12),
        Label("Alpha:", 65, 171, 21, 8),
        Check(IDC_IMAGES_SHADOW, "Use shadow", 12, 188, 55, 10),
        Group(10, 236, 205, 24),
        Check(IDC_IMAGES_USE_COORDS, "Use &coords instead of alignment", 13, 235, 112, 10, WS_EX_TRANSPARENT),
        Label("X", 15, 247, 8, 8),
        Edit(IDC_IMAGES_X, 26, 245, 40, 12, ES_NUMBER | ES_RIGHT),
        Label("Y", 75, 247, 8, 8),
        Edit(IDC_IMAGES_Y, 87, 245, 40, 12, ES_NUMBER | ES_RIGHT)}},
      {Entry::kAbout,
       227,
       188,
       {Ok(88, 172),
        Label("Postwren Docklet 2 for Object Dock", 40, 5, 150, 10),
        Label("Version 2.2", 42, 15, 36, 8),
        // Shown at the bitmap's own size: 48 x 32 pixels are 32 x 20 dialog units of this font.
        {-1, "Static", nullptr, 5, 5, 32, 20, SS_BITMAP},
        {-1, "Static", nullptr, 45, 30, 141, 33, SS_LEFT},
        {-1, "Static", nullptr, 45, 65, 145, 41, SS_LEFT},
        {-1, "Static", nullptr, 45, 110, 145, 17, SS_LEFT},
        {-1, "Static", nullptr, 0, 180, 32, 8, SS_LEFT | WS_DISABLED},
        {-1, "Static", nullptr, 45, 128, 150, 25, SS_LEFT}}},
      {Entry::kLabel,
       227,
       116,
       {Ok(88, 100),
        Label("Here you can configure the docklets label. The label will be updated with the next mail-sync.", 5, 5,
              170, 16),
        Label("No new e-mails label:", 18, 27, 68, 8, SS_RIGHT), Edit(IDC_LABEL_NO_NEW_MAIL, 90, 25, 125, 12),
        Label("Checking e-mail label:", 17, 43, 69, 8, SS_RIGHT), Edit(IDC_LABEL_CHECKING, 90, 41, 125, 12),
        Label("New e-mail label:", 17, 60, 69, 8, SS_RIGHT), Edit(IDC_LABEL_NEW_MAIL, 90, 58, 125, 12),
        Label("The text {new} will be replaced by the actual number of new e-mails.", 90, 75, 125, 16)}},
      {Entry::kSmtp,
       186,
       113,
       {Ok(67, 96), Label("Host:", 27, 22, 18, 8), Edit(IDC_SMTP_HOST, 48, 20, 136, 12),
        Label("Username:", 10, 42, 35, 8), Edit(IDC_SMTP_USERNAME, 48, 40, 136, 12), Label("Password:", 11, 61, 34, 8),
        Edit(IDC_SMTP_PASSWORD, 48, 60, 136, 12, ES_PASSWORD), Label("Port:", 29, 80, 16, 8),
        Edit(IDC_SMTP_PORT, 48, 80, 28, 12, ES_NUMBER),
        Label("Configure the SMTP server used by the quick reply.", 7, 4, 165, 10)}},
      {Entry::kBlacklist,
       302,
       172,
       {Ok(125, 155),
        Label("Here you can configure the blacklist. The blacklist contains subjects / senders that won't be counted "
              "as new e-mail. These e-mails can even be automagically deleted if you wish. ",
              10, 5, 275, 25),
        {IDC_BLACKLIST_ITEMS, "Edit", nullptr, 9, 51, 275, 66,
         ES_MULTILINE | ES_AUTOVSCROLL | ES_AUTOHSCROLL | WS_VSCROLL | WS_TABSTOP},
        Label("Enter the subjects/senders that you want to blacklist. Place each item on a new line.", 10, 40, 266, 8),
        Label("If a blacklisted e-mail is found, do:", 15, 125, 107, 8),
        Combo(IDC_BLACKLIST_ACTION, 15, 137, 110, CBS_DROPDOWN | CBS_SORT)}},
  };
  return kTemplates;
}

// The part of a style that tells a control's kind; compared exactly.
DWORD KindMask(const std::string& className) {
  // Button kinds are numbers, not separate flags: BS_AUTOCHECKBOX is 3 and so contains the bit of
  // BS_DEFPUSHBUTTON, 1. Testing only that the wanted bits are set would let a check box pass for
  // a default button.
  if (className == "Button") return BS_TYPEMASK;
  // SS_LEFT is 0, so without the mask a row asking for it would ask for nothing, and a
  // right-aligned label (SS_RIGHT, 2) would pass.
  if (className == "Static") return SS_TYPEMASK;
  if (className == "ComboBox") return 3;  // simple, drop-down, drop-down list
  // Other classes, such as Edit and ListBox, have no kind field here; for them the row's own bits
  // and the tab stop decide.
  return 0;
}

// Whether a static text or a check box shows its whole text: the lines its font needs at its width
// fit its height (a check box has its box to the left of one line).
bool TextFits(HWND control, const std::string& className, DWORD style) {
  char text[512] = {};
  GetWindowTextA(control, text, sizeof text);
  // An empty control has nothing to cut off, which lets the sign-in status line and the preview
  // frames through.
  if (!*text) return true;
  RECT client{};
  GetClientRect(control, &client);
  // Despite the name this is true for radio buttons as well: every button kind other than group
  // box, push button and default push button counts, as both have a mark to the left of their
  // text.
  const bool checkBox = className == "Button" && (style & BS_TYPEMASK) != BS_GROUPBOX &&
                        (style & BS_TYPEMASK) != BS_PUSHBUTTON && (style & BS_TYPEMASK) != BS_DEFPUSHBUTTON;
  // Takes off the mark's width plus 4 pixels of gap. With a mark of 15 pixels, 19 are lost and a
  // control 100 wide has 81 for its text.
  if (checkBox) client.right -= GetSystemMetrics(SM_CXMENUCHECK) + 4;
  HDC dc = GetDC(control);
  // A fresh device context has the system font selected, so the control's own font must go in
  // before measuring or the size would be that of another font.
  HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageA(control, WM_GETFONT, 0, 0)));
  RECT needed = client;
  // DT_CALCRECT draws nothing and only resizes `needed`. Broken into words, text grows downwards,
  // and to the right only when a single word is too wide; on a single line it grows to the right.
  // Both edges are therefore compared below.
  DrawTextA(dc, text, -1, &needed, DT_CALCRECT | (checkBox ? DT_SINGLELINE : DT_WORDBREAK));
  // The old font goes back before the context is released, so the control's font is not left
  // selected in it.
  SelectObject(dc, old);
  ReleaseDC(control, dc);
  return needed.right <= client.right && needed.bottom <= client.bottom;
}

// Written as left,top widthxheight, the order of a table row: the rectangle 5, 5, 200, 20 reads
// "5,5 195x15" and can be compared with the table by eye.
std::string Describe(const RECT& r) {
  char text[64];
  std::snprintf(text, sizeof text, "%ld,%ld %ldx%ld", r.left, r.top, r.right - r.left, r.bottom - r.top);
  return text;
}

using TemplateCheck = ConfigDialogTest;

// One docklet serves all the dialogs, each opened, compared and closed in turn. Differences are
// collected rather than asserted, so one run names every control that is off instead of stopping
// at the first.
TEST_F(TemplateCheck, EveryDialogRunsWithTheControlsOfItsTable) {
  auto* slot = AddDocklet();
  WaitForCheckEnd(slot);
  for (const Template& t : Templates()) {
    SCOPED_TRACE(InfoOf(t.entry).name);
    std::vector<std::string> failures;
    Open(slot, t.entry, [&](const Dialog& dialog) {
      auto fail = [&](const std::string& what) { failures.push_back(what); };
      if (dialog.Caption() != InfoOf(t.entry).caption) fail("caption " + dialog.Caption());
      // A client rectangle starts at 0,0, so its right and bottom are the width and height to
      // compare.
      const RECT client = dialog.ToDialogUnits(dialog.ClientRect());
      if (client.right != t.width || client.bottom != t.height) fail("size " + Describe(client));
      LOGFONTA font{};
      GetObjectA(reinterpret_cast<HFONT>(SendMessageA(dialog.Window(), WM_GETFONT, 0, 0)), sizeof font, &font);
      // A negative height asks for a character height in pixels. For 8 points at 96 dots per inch
      // that is 8 * 96 / 72 = 10.67, which MulDiv rounds to 11, so -11 is expected.
      if (std::string(font.lfFaceName) != "MS Sans Serif" || font.lfHeight != -MulDiv(8, 96, 72))
        fail("font " + std::string(font.lfFaceName) + " " + std::to_string(font.lfHeight));

      std::vector<HWND> controls;
      // Walks the direct children from the top of the Z order down, which is also the order in
      // which Tab visits them.
      for (HWND child = GetWindow(dialog.Window(), GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
        controls.push_back(child);
      if (controls.size() != t.rows.size()) fail("controls: " + std::to_string(controls.size()));
      // After a wrong count the shared part is still compared, and the smaller size keeps both
      // indices in range.
      for (size_t i = 0; i < std::min(controls.size(), t.rows.size()); ++i) {
        const Row& row = t.rows[i];
        HWND control = controls[i];
        // Names the control in messages by its text, or by its class where the row has none, since
        // a std::string must not be built from nullptr.
        const std::string at = "control " + std::to_string(i) + " (" + (row.text ? row.text : row.className) + "): ";
        const int id = GetDlgCtrlID(control);
        // An id of -1 is kept in 16 bits in a dialog template and can come back as 65535; both
        // readings are taken as -1.
        if ((id == 0xFFFF ? -1 : id) != row.id) fail(at + "id " + std::to_string(id));
        char className[32] = {};
        GetClassNameA(control, className, sizeof className);
        // Windows ignores case in class names, so the comparison does too. KindMask does not,
        // which is why it is given the table's spelling and not the one read here.
        if (lstrcmpiA(className, row.className) != 0) fail(at + "class " + className);
        char text[512] = {};
        GetWindowTextA(control, text, sizeof text);
        if (row.text && std::string(text) != row.text) fail(at + "text " + text);
        RECT pixels{};
        GetWindowRect(control, &pixels);
        // Turns screen coordinates into the dialog's client coordinates. The RECT is passed as two
        // points, its top left and bottom right corners, hence the 2.
        MapWindowPoints(nullptr, dialog.Window(), reinterpret_cast<POINT*>(&pixels), 2);
        // The dialog manager scales position and size each on its own; so are they read back.
        const RECT origin = dialog.ToDialogUnits({pixels.left, pixels.top, pixels.left, pixels.top});
        const RECT size = dialog.ToDialogUnits({0, 0, pixels.right - pixels.left, pixels.bottom - pixels.top});
        // Adding the two converted parts avoids a rounding slip. With 6 pixels to 4 units, x 5 and
        // width 195 become 8 and 293 pixels; the right edge at 301 would convert to 201 units,
        // while 5 + 195 gives the table's 200.
        RECT units{origin.left, origin.top, origin.left + size.right, origin.top + size.bottom};
        RECT expected{row.x, row.y, row.x + row.width, row.y + row.height};
        // Both bottoms are set to 0 so that EqualRect ignores the height. A combo box reported as
        // misplaced therefore shows a negative height in the message.
        if (row.height < 0) units.bottom = expected.bottom = 0;
        if (!EqualRect(&units, &expected)) fail(at + "at " + Describe(units));
        const DWORD style = static_cast<DWORD>(GetWindowLongA(control, GWL_STYLE));
        // Whether a control is a tab stop is compared too, except for radio buttons: checking one makes
        // it the tab stop of its group at run time.
        const bool radio = (row.style & BS_TYPEMASK) == BS_AUTORADIOBUTTON && row.className == std::string("Button");
        // The mask holds the bits the row asks for plus those that must match exactly. A bit in
        // the mask but not in the row has to be clear, so a label with a tab stop fails while an
        // unrelated extra style passes.
        const DWORD mask = row.style | KindMask(row.className) | (radio ? 0 : WS_TABSTOP);
        if ((style & mask) != row.style) fail(at + "style " + std::to_string(style));
        const std::string kind = row.className;
        // Only text the dialog paints as a label is measured: statics, check boxes and radio
        // buttons. Push buttons, group boxes, edits and lists are left out.
        const bool hasText =
            kind == "Static" || (kind == "Button" && ((row.style & BS_TYPEMASK) == BS_AUTOCHECKBOX ||
                                                      (row.style & BS_TYPEMASK) == BS_AUTORADIOBUTTON));
        // A bitmap static has no text to measure. The same test does no harm to button rows, whose
        // kinds 3 and 9 differ from SS_BITMAP, 14. Statics whose text is not compared, as in the
        // About dialog, are still measured.
        if (hasText && (row.style & SS_TYPEMASK) != SS_BITMAP && !TextFits(control, row.className, style))
          fail(at + "its text does not fit");
        const DWORD exStyle = static_cast<DWORD>(GetWindowLongA(control, GWL_EXSTYLE));
        // Only the extended bits a row names are required; a row with 0 accepts whatever the
        // control has.
        if ((exStyle & row.exStyle) != row.exStyle) fail(at + "extended style " + std::to_string(exStyle));
      }
      dialog.Close();
    });
    // Reported on the test's own thread once the dialog has closed. SCOPED_TRACE holds per thread,
    // so a failure raised inside the callback would lack the dialog's name.
    for (const std::string& failure : failures) ADD_FAILURE() << failure;
  }
}

}  // namespace
