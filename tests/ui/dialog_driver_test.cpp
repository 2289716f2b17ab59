// The dialog driver against a dialog, a message box and a pop-up menu of this test's own, each running
// its real modal loop on the test's main thread while the driver works from a second one.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dialog_driver.h"
#include "driver_test_dialog.h"
#include "menu_driver.h"

namespace {

using dialog_driver::Dialog;
using dialog_driver::MenuDriver;

// What the dialog saw, written on the main thread by its procedure.
struct Seen {
  // Kept in order of arrival and compared as a whole, so an extra, missing or swapped notification
  // fails the test.
  std::vector<std::string> notifications;
  std::string nameAtOk;
  // What MessageBoxA returned; 0 as long as the question has not been answered.
  int answer = 0;
};
// The dialog is started without a parameter, so its procedure finds the running test's record
// through this pointer. The fixture sets it before each test and clears it afterwards, so a dialog
// may only run in between.
Seen* seenByDialog = nullptr;

INT_PTR CALLBACK TestDialogProc(HWND window, UINT message, WPARAM wParam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG:
      for (const char* line : {"first line", "second line", "third line"})
        SendDlgItemMessageA(window, IDC_LINES, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line));
      for (const char* choice : {"red", "green"})
        SendDlgItemMessageA(window, IDC_CHOICES, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(choice));
      return TRUE;
    case WM_COMMAND: {
      // Controls put their id in the low word and the notification code in the high word. Enter
      // and Escape arrive here too, as IDOK and IDCANCEL from the dialog's keyboard handling.
      const int id = LOWORD(wParam), code = HIWORD(wParam);
      if (id == IDC_LINES && code == LBN_SELCHANGE) seenByDialog->notifications.push_back("list selchange");
      if (id == IDC_CHOICES && code == CBN_SELCHANGE) seenByDialog->notifications.push_back("combo selchange");
      if (id == IDC_CHOICES && code == CBN_SELENDOK) seenByDialog->notifications.push_back("combo selendok");
      // MessageBoxA runs a modal loop of its own inside this message and returns only when the box
      // is answered. Until then the procedure can be entered again for other messages.
      if (id == IDC_ASK)
        seenByDialog->answer = MessageBoxA(window, "Really?", "Driver question", MB_YESNO | MB_ICONQUESTION);
      // The expected list has no such entry, so a click that got through to the disabled button
      // would show up there.
      if (id == IDC_OFF) seenByDialog->notifications.push_back("disabled button clicked");
      if (id == IDOK) {
        // Holds 63 characters and the terminator; a longer name would be cut.
        char name[64] = {};
        GetDlgItemTextA(window, IDC_NAME, name, sizeof name);
        seenByDialog->nameAtOk = name;
        EndDialog(window, IDOK);
      }
      if (id == IDCANCEL) EndDialog(window, IDCANCEL);
      return TRUE;
    }
    case WM_CLOSE:
      // A value of its own tells the close box from Escape. Left to the default handling, WM_CLOSE
      // would turn into IDCANCEL.
      EndDialog(window, 99);
      return TRUE;
    default:
      return FALSE;
  }
}

class DialogDriver : public ::testing::Test {
 protected:
  void SetUp() override { seenByDialog = &seen_; }
  void TearDown() override { seenByDialog = nullptr; }
  // Blocks the calling thread in the modal loop until EndDialog and returns the value given there.
  // The driver thread must therefore exist before this is called.
  INT_PTR RunDialog() {
    return DialogBoxParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(IDD_DRIVER_TEST), nullptr, &TestDialogProc, 0);
  }
  Seen seen_;
};

TEST_F(DialogDriver, ReadsAndSetsControlsClicksAnswersAndEndsWithEnter) {
  DriverThread driver([&] {
    Dialog dialog = dialog_driver::WaitForDialog("Driver test dialog");
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog.Caption(), "Driver test dialog");
    EXPECT_EQ(dialog.ListItems(IDC_LINES), (std::vector<std::string>{"first line", "second line", "third line"}));
    EXPECT_EQ(dialog.ListSelection(IDC_LINES), -1);
    // Setting a list box selection by message alone sends no LBN_SELCHANGE. The notifications
    // checked at the end show that the driver's selection reaches the dialog as a user's would.
    dialog.SelectListItem(IDC_LINES, 1);
    EXPECT_EQ(dialog.ListSelection(IDC_LINES), 1);
    EXPECT_EQ(dialog.ComboItems(IDC_CHOICES), (std::vector<std::string>{"red", "green"}));
    dialog.SelectComboItem(IDC_CHOICES, 1);
    EXPECT_EQ(dialog.ComboSelection(IDC_CHOICES), 1);
    dialog.SetText(IDC_NAME, "typed & read");
    EXPECT_EQ(dialog.Text(IDC_NAME), "typed & read");

    EXPECT_FALSE(dialog.Click(IDC_OFF)) << "a disabled button cannot be clicked";
    EXPECT_TRUE(dialog.Click(IDC_ASK));  // opens a message box; the click returns at once
    dialog_driver::MessageBoxSeen box = dialog_driver::AnswerMessageBox("Driver question", IDNO);
    EXPECT_TRUE(box.seen);
    EXPECT_EQ(box.text, "Really?");
    EXPECT_EQ(box.icon, static_cast<UINT>(MB_ICONQUESTION));
    // The dialog is disabled while the message box is up, and its procedure is still inside
    // MessageBoxA. Enter has to come after that.
    dialog_driver::Settle(dialog.Window());

    dialog.PressEnter();
  });
  EXPECT_EQ(RunDialog(), IDOK);
  // The driver's own checks are finished before the record is compared.
  driver.Join();
  EXPECT_EQ(seen_.notifications, (std::vector<std::string>{"list selchange", "combo selchange", "combo selendok"}));
  EXPECT_EQ(seen_.answer, IDNO);
  EXPECT_EQ(seen_.nameAtOk, "typed & read");
}

TEST_F(DialogDriver, EscapeAndTheCloseBoxReachTheDialogsOwnLoop) {
  struct Case {
    const char* name;
    // The lambdas capture nothing, so they convert to plain function pointers.
    void (*act)(const Dialog&);
    INT_PTR result;
  };
  const Case cases[] = {
      {"escape", [](const Dialog& d) { d.PressEscape(); }, IDCANCEL},
      {"close box", [](const Dialog& d) { d.Close(); }, 99},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // RunDialog shows one dialog per call, so each case needs a driver of its own.
    DriverThread driver([&] {
      Dialog dialog = dialog_driver::WaitForDialog("Driver test dialog");
      ASSERT_TRUE(dialog);
      c.act(dialog);
      EXPECT_TRUE(dialog_driver::WaitUntilGone(dialog.Window()));
    });
    EXPECT_EQ(RunDialog(), c.result);
  }
}

TEST_F(DialogDriver, RectanglesInPixelsAndDialogUnits) {
  DriverThread driver([&] {
    Dialog dialog = dialog_driver::WaitForDialog("Driver test dialog");
    ASSERT_TRUE(dialog);
    // The template's own numbers come back (within the rounding of one unit).
    const struct {
      int id;
      // Edges, not sizes: IDC_NAME from 5 to 105 and from 5 to 17 is 100 units wide and 12 high.
      RECT units;
    } kControls[] = {{IDC_NAME, {5, 5, 105, 17}}, {IDC_LINES, {5, 20, 105, 60}}, {IDOK, {110, 25, 160, 39}}};
    for (const auto& control : kControls) {
      RECT units = dialog.ControlRectInDialogUnits(control.id);
      EXPECT_NEAR(units.left, control.units.left, 1) << control.id;
      EXPECT_NEAR(units.top, control.units.top, 1) << control.id;
      EXPECT_NEAR(units.right, control.units.right, 1) << control.id;
      EXPECT_NEAR(units.bottom, control.units.bottom, 1) << control.id;
    }
    RECT client = dialog.ClientRect();
    RECT clientUnits = dialog.ToDialogUnits(client);
    EXPECT_NEAR(clientUnits.right, 200, 1);
    EXPECT_NEAR(clientUnits.bottom, 120, 1);
    RECT window = dialog.WindowRect();
    dialog.MoveTo(window.left + 10, window.top + 20, 500, 300);
    // Read again, because the earlier rectangle is only a copy from before the move. The size is
    // in pixels and must match exactly, unlike the converted units above.
    window = dialog.WindowRect();
    EXPECT_EQ(window.right - window.left, 500);
    EXPECT_EQ(window.bottom - window.top, 300);
    dialog.Close();
  });
  EXPECT_EQ(RunDialog(), 99);
}

class MenuDriving : public ::testing::Test {
 protected:
  void SetUp() override {
    // TrackPopupMenu needs an owner window of the calling thread; a bare STATIC window will do.
    owner_ = CreateWindowExA(0, "STATIC", "menu owner", WS_POPUP | WS_VISIBLE, 0, 0, 50, 50, nullptr, nullptr, nullptr,
                             nullptr);
    menu_ = CreatePopupMenu();
    AppendMenuA(menu_, MF_STRING, 11, "First");
    AppendMenuA(menu_, MF_SEPARATOR, 0, nullptr);
    HMENU sub = CreatePopupMenu();
    AppendMenuA(sub, MF_STRING, 21, "Inner one");
    // The doubled ampersand is stored as it stands and drawn as a single one. Paths given to the
    // driver use the stored form.
    AppendMenuA(sub, MF_STRING, 22, "Inner && two");
    // From here on the submenu belongs to menu_, and DestroyMenu in TearDown destroys both.
    AppendMenuA(menu_, MF_POPUP, reinterpret_cast<UINT_PTR>(sub), "Sub");
    AppendMenuA(menu_, MF_STRING, 12, "Last");
  }
  void TearDown() override {
    DestroyMenu(menu_);
    DestroyWindow(owner_);
  }
  // With TPM_RETURNCMD the chosen id is the return value, and 0 means that nothing was chosen. The
  // call stays in the menu's loop until then, so a driver must already be running.
  UINT Track() { return static_cast<UINT>(TrackPopupMenu(menu_, TPM_RETURNCMD, 20, 20, 0, owner_, nullptr)); }
  HWND owner_ = nullptr;
  HMENU menu_ = nullptr;
};

// The menu is never shown here. The separator and the submenu count as items, which makes four in
// all and puts the submenu at position 2.
TEST_F(MenuDriving, ReadsTheStructureOfAMenu) {
  std::vector<dialog_driver::MenuItem> items = dialog_driver::ReadMenu(menu_);
  ASSERT_EQ(items.size(), 4u);
  EXPECT_EQ(items[0].text, "First");
  EXPECT_EQ(items[0].id, 11u);
  EXPECT_TRUE(items[1].separator);
  EXPECT_TRUE(items[2].submenu);
  EXPECT_EQ(items[2].text, "Sub");
  std::vector<dialog_driver::MenuItem> inner = dialog_driver::ReadMenu(dialog_driver::SubmenuAt(menu_, 2));
  ASSERT_EQ(inner.size(), 2u);
  EXPECT_EQ(inner[1].text, "Inner && two");
  EXPECT_EQ(inner[1].id, 22u);
}

TEST_F(MenuDriving, ChoosesByKeyboardThroughSubmenusAndDismisses) {
  struct Case {
    const char* name;
    std::vector<std::string> path;  // empty: dismissed
    UINT expected;
  };
  const Case cases[] = {
      {"top level past the separator", {"Last"}, 12},
      {"inside the submenu", {"Sub", "Inner && two"}, 22},
      {"dismissed", {}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DriverThread driver([&] {
      MenuDriver menu;
      ASSERT_TRUE(menu.WaitOpen());
      EXPECT_EQ(menu.Items().size(), 4u);
      // An empty path first opens the submenu, so that Dismiss has two menu windows to close.
      // Track then returns 0.
      if (c.path.empty()) {
        EXPECT_TRUE(menu.Open({"Sub"}));
        EXPECT_EQ(menu.OpenWindows().size(), 2u);
        EXPECT_TRUE(menu.Dismiss());
      } else {
        EXPECT_TRUE(menu.Choose(c.path));
      }
    });
    EXPECT_EQ(Track(), c.expected);
  }
}

}  // namespace
