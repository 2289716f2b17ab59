// The e-mail previewer in the stand-in dock against Dovecot, driven like a user from a second thread.
#include "mailbox_dock_fixture.h"
#include "dialog_entries.h"
#include "dock_thread_action.h"
#include "menu_driver.h"
#include "message_lines.h"
#include "process_census.h"
#include "silent_server.h"

namespace {

using dialog_driver::Dialog;
using Strings = std::vector<std::string>;

// Dovecot users only this executable changes.
constexpr char kWorkUser[] = "scratch4";
constexpr char kHomeUser[] = "scratch5";

// Each test runs on two threads: the test's own thread sits inside LeftClick, in the previewer's
// modal loop, while the lambda given to WithPreviewer works on the driver thread. An ASSERT that
// fails in such a lambda leaves just the lambda; WithPreviewer then closes the previewer, and the
// checks after it still run.
class Previewer : public MailboxDockFixture {
 protected:
  Previewer() : MailboxDockFixture(kWorkUser, kHomeUser) {}

  // Returned as a copy, so a test can keep one icon and compare it with a later one after more
  // images have been recorded.
  dockhost::RecordedImage LastIcon(dockhost::DockletSlot* slot) const {
    return dock_->Recorder().LastImage(slot->Window());
  }
  // From the driver thread: the chosen line deleted, the question answered Yes, the delete waited for.
  static void DeleteChosen(const Dialog& previewer) {
    // A failing ASSERT returns from this helper alone, so the calling test goes on with its own
    // checks. A line must be selected first: without one, Delete asks no question.
    ASSERT_TRUE(previewer.Click(IDC_PREVIEWER_DELETE));
    EXPECT_TRUE(dialog_driver::AnswerMessageBox("Delete", IDYES).seen);
    EXPECT_TRUE(WaitForAction(previewer));
  }
  // From the driver thread, while the previewer is open: the docklet's menu, opened by a right click
  // that the dock makes through the previewer's loop, and the lines it lists for `account`.
  static Strings MenuLinesOf(const DockThreadAction& rightClick, const std::string& account) {
    dialog_driver::MenuDriver menu;
    rightClick.RunOnDockThread();
    // An entry that equals no real line makes the caller's comparison fail with its reason in
    // view. An empty list would look the same as an account without messages.
    if (!menu.WaitOpen()) return {"(no menu)"};
    Strings lines;
    if (menu.Open({"New e-mails", account}))
      for (const dialog_driver::MenuItem& item : menu.Items()) lines.push_back(item.text);
    // Reached also when the submenu did not open: the menu's loop holds the dock's thread, and the
    // previewer underneath could not go on until the menu is gone.
    menu.Dismiss();
    return lines;
  }
};

TEST_F(Previewer, OpensWithNoAccountChosenThenShowsTheChosenAccountsLines) {
  auto* slot = AddMailDocklet();
  EXPECT_TRUE(WithPreviewer(slot, [&](Dialog& previewer) {
    // The entries follow the account numbers in the settings, each a name with its stored message
    // count. Entry 0 is therefore account 1, Work with its three delivered messages.
    EXPECT_EQ(previewer.ComboItems(IDC_PREVIEWER_ACCOUNTS), (std::vector<std::string>{"Work (3)", "Home (0)"}));
    EXPECT_EQ(previewer.ComboSelection(IDC_PREVIEWER_ACCOUNTS), -1);
    EXPECT_TRUE(previewer.ListItems(IDC_PREVIEWER_MESSAGES).empty());
    EXPECT_EQ(previewer.Text(IDC_PREVIEWER_TEXT), "");
    EXPECT_EQ(InstanceOf(slot).previewerWindow, previewer.Window());

    // Get before any account was chosen: nothing to act on, nothing happens.
    const std::string status = previewer.Text(IDC_PREVIEWER_STATUS);
    EXPECT_TRUE(previewer.Click(IDC_PREVIEWER_GET));
    EXPECT_EQ(previewer.Text(IDC_PREVIEWER_STATUS), status);

    // The empty account goes first, so that the change to Work has to fill a list that was empty
    // just before.
    previewer.SelectComboItem(IDC_PREVIEWER_ACCOUNTS, 1);
    EXPECT_TRUE(previewer.ListItems(IDC_PREVIEWER_MESSAGES).empty());
    previewer.SelectComboItem(IDC_PREVIEWER_ACCOUNTS, 0);
    EXPECT_EQ(previewer.ListItems(IDC_PREVIEWER_MESSAGES), (std::vector<std::string>{LineOf(0), LineOf(1), LineOf(2)}));
    // Choosing an account chooses no message: -1 is the list box's answer for no selection.
    EXPECT_EQ(previewer.ListSelection(IDC_PREVIEWER_MESSAGES), -1);

    // Indexes count from 0, so 2 is the third delivery and the status line reads "selected: Ann
    // Lee - Charlie".
    previewer.SelectListItem(IDC_PREVIEWER_MESSAGES, 2);
    EXPECT_EQ(previewer.Text(IDC_PREVIEWER_STATUS), "selected: " + LineOf(2));
    // The focus moving into the list rewrites the status line too (LBN_SETFOCUS), with the line selected now.
    SendMessageA(previewer.Control(IDC_PREVIEWER_MESSAGES), LB_SETCURSEL, 0, 0);
    // LB_SETCURSEL sends the dialog no selection notice, so the status line still names Charlie
    // here. That it names Alpha afterwards is the work of the focus change.
    previewer.FocusControl(IDC_PREVIEWER_MESSAGES);
    EXPECT_EQ(previewer.Text(IDC_PREVIEWER_STATUS), "selected: " + LineOf(0));

    // Enter and Esc reach the dialog and leave it open, wherever the keyboard focus is.
    for (int focus : {0, IDC_PREVIEWER_MESSAGES, IDC_PREVIEWER_TEXT}) {
      SCOPED_TRACE(focus);
      // 0 is no control: the keys then go to whatever has the focus already.
      if (focus) previewer.FocusControl(focus);
      previewer.PressEnter();
      previewer.PressEscape();
      // The dialog has to handle the keys before it is looked at. Checked too early, it would
      // still be there even if Esc were about to close it.
      dialog_driver::Settle(previewer.Window());
      EXPECT_TRUE(previewer.Valid());
      EXPECT_TRUE(IsWindowVisible(previewer.Window()));
    }
  }));
  // The instance holds the window handle just while the previewer is open; a handle left behind
  // would name a window that is gone.
  EXPECT_EQ(InstanceOf(slot).previewerWindow, nullptr);
}

TEST_F(Previewer, GetShowsTheChosenMessageAndAFailingGetKeepsTheOldText) {
  auto* slot = AddMailDocklet();
  EXPECT_TRUE(WithPreviewer(slot, [&](Dialog& previewer) {
    previewer.SelectComboItem(IDC_PREVIEWER_ACCOUNTS, 0);
    previewer.SelectListItem(IDC_PREVIEWER_MESSAGES, 1);
    ASSERT_TRUE(previewer.Click(IDC_PREVIEWER_GET));
    // The wait cannot end too early: selecting the line left "selected: ..." in the status line,
    // and WaitForAction wants that line empty.
    ASSERT_TRUE(WaitForAction(previewer));
    const std::string text = previewer.Text(IDC_PREVIEWER_TEXT);
    EXPECT_NE(text.find("Body of Bravo message."), std::string::npos) << text;
    EXPECT_NE(text.find("Bravo"), std::string::npos) << text;
    // Alpha stands in both the subject and the body of the message before, so finding it here
    // would mean that the position was off by one.
    EXPECT_EQ(text.find("Alpha"), std::string::npos) << text;

    // The third message goes from the server: its Get fails and the preview keeps the second.
    RemoveFromServer(2);
    // The list still offers the third line, because it shows what the last check stored and no
    // check has run since the message went.
    previewer.SelectListItem(IDC_PREVIEWER_MESSAGES, 2);
    ASSERT_TRUE(previewer.Click(IDC_PREVIEWER_GET));
    // The box comes after the worker has heard from the server, hence the long timeout. The
    // question before a delete needs no server and gets the default.
    dialog_driver::MessageBoxSeen box = dialog_driver::AnswerMessageBox("Get message", IDOK, 20000);
    EXPECT_TRUE(box.seen);
    // The first line alone is compared. If the text has no line break, find gives npos and substr
    // returns the whole text, so a one-line message is compared in full.
    EXPECT_EQ(box.text.substr(0, box.text.find('\n')), "Could not get e-mail from server");
    EXPECT_EQ(box.icon, static_cast<UINT>(MB_ICONERROR));
    ASSERT_TRUE(WaitForAction(previewer));
    EXPECT_EQ(previewer.Text(IDC_PREVIEWER_TEXT), text);
  }));
}

// Both answers are tried on the same line. No must leave the status, the list and the server as
// they were; Yes must then remove Alpha from the list, the server, the stored lines and the count.
TEST_F(Previewer, DeleteAnsweredNoChangesNothingAndYesDeletesExactlyTheChosenMessage) {
  auto* slot = AddMailDocklet();
  EXPECT_TRUE(WithPreviewer(slot, [&](Dialog& previewer) {
    previewer.SelectComboItem(IDC_PREVIEWER_ACCOUNTS, 0);
    previewer.SelectListItem(IDC_PREVIEWER_MESSAGES, 0);
    const std::string status = previewer.Text(IDC_PREVIEWER_STATUS);

    ASSERT_TRUE(previewer.Click(IDC_PREVIEWER_DELETE));
    dialog_driver::MessageBoxSeen question = dialog_driver::AnswerMessageBox("Delete", IDNO);
    EXPECT_EQ(question.text, "Are you sure you want to delete this message from the server?");
    EXPECT_EQ(question.icon, static_cast<UINT>(MB_ICONQUESTION));
    // A delete started in spite of the No would show in the status line once the dialog has
    // handled its messages, so those are let through before the comparison.
    dialog_driver::Settle(previewer.Window());
    EXPECT_EQ(previewer.Text(IDC_PREVIEWER_STATUS), status);
    EXPECT_EQ(previewer.ListItems(IDC_PREVIEWER_MESSAGES).size(), 3u);
    EXPECT_EQ(SubjectsOnServer(), (std::vector<std::string>{"Alpha", "Bravo", "Charlie"}));

    // No Get has run, so the preview is empty. It is filled by hand, or the check for an empty
    // preview further down would hold without anything having been cleared.
    previewer.SetText(IDC_PREVIEWER_TEXT, "an earlier preview");
    ASSERT_TRUE(previewer.Click(IDC_PREVIEWER_DELETE));
    EXPECT_TRUE(dialog_driver::AnswerMessageBox("Delete", IDYES).seen);
    ASSERT_TRUE(WaitForAction(previewer));
    // The lines below the deleted one move up: Alpha, Bravo, Charlie becomes Bravo, Charlie, and
    // no line stays selected that a second Delete could act on.
    EXPECT_EQ(previewer.ListItems(IDC_PREVIEWER_MESSAGES), (std::vector<std::string>{LineOf(1), LineOf(2)}));
    EXPECT_EQ(previewer.ListSelection(IDC_PREVIEWER_MESSAGES), -1);
    EXPECT_EQ(previewer.ComboItems(IDC_PREVIEWER_ACCOUNTS), (std::vector<std::string>{"Work (3)", "Home (0)"}))
        << "the entry is refilled only later";
    EXPECT_EQ(previewer.Text(IDC_PREVIEWER_TEXT), "");
    EXPECT_EQ(previewer.Text(IDC_PREVIEWER_STATUS), "");
  }));
  // SubjectsOnServer reads the mailbox files and answers in the order of delivery, so the result
  // does not depend on the order in which the folder lists them.
  EXPECT_EQ(SubjectsOnServer(), (std::vector<std::string>{"Bravo", "Charlie"}));
  const MailAccount& work = InstanceOf(slot).accounts[0];
  EXPECT_EQ(work.messageCount, 2);
  // The stored lines agree with the count: a refill shows the two that are left.
  EXPECT_EQ(StoredLines(work), (std::vector<std::string>{LineOf(1), LineOf(2)}));
}

TEST_F(Previewer, ACheckThatFindsNewMailAsksAndYesRefillsThePreviewer) {
  auto* slot = AddMailDocklet();
  EXPECT_TRUE(WithPreviewer(slot, [&](Dialog& previewer) {
    previewer.SelectComboItem(IDC_PREVIEWER_ACCOUNTS, 0);
    // An account, a line and a preview text are set up so that the refresh has something to clear
    // in each place.
    previewer.SelectListItem(IDC_PREVIEWER_MESSAGES, 0);
    previewer.SetText(IDC_PREVIEWER_TEXT, "an earlier preview");
    // Delivered directly, without an entry in delivered_. SubjectsOnServer knows just the messages
    // listed there, so it will report three subjects although the mailbox then holds four.
    servers_.Deliver(workUser_, test_servers::SimpleMessage("Dee <dee@example.org>", "Delta", "Body of Delta.\r\n"));
    // Posted and not sent, so that the driver thread does not wait for the handler and is free to
    // answer the question that follows.
    PostMessageA(slot->Window(), WM_TIMER, kCheckTimerId, 0);  // the dock's timer, through the dialog's loop
    dialog_driver::MessageBoxSeen question = dialog_driver::AnswerMessageBox("New e-mails", IDYES, 20000);
    EXPECT_EQ(question.text, "There are new e-mails.\nDo you want to refresh?");
    dialog_driver::Settle(previewer.Window());
    EXPECT_EQ(previewer.ComboItems(IDC_PREVIEWER_ACCOUNTS), (std::vector<std::string>{"Work (4)", "Home (0)"}));
    EXPECT_EQ(previewer.ComboSelection(IDC_PREVIEWER_ACCOUNTS), -1);
    EXPECT_TRUE(previewer.ListItems(IDC_PREVIEWER_MESSAGES).empty());
    EXPECT_EQ(previewer.Text(IDC_PREVIEWER_TEXT), "");
    // Nothing is chosen any more: Delete does nothing.
    EXPECT_TRUE(previewer.Click(IDC_PREVIEWER_DELETE));
    EXPECT_EQ(dialog_driver::FindDialog("Delete"), nullptr);
  }));
  // Alpha, Bravo and Charlie are all still there, so the click on Delete with nothing chosen
  // removed none of them. Delta is not counted here.
  EXPECT_EQ(SubjectsOnServer().size(), 3u);
}

TEST_F(Previewer, WithAMailLibraryThatNamesNoMessagesGetAndDeleteGoByNumber) {
  // A copy of postwren.dll beside a postwren.func that has CheckMail, GetMail and DeleteMail only.
  const std::string folder = test_paths::FromLinux(LEGACY_DOCKLET_FOLDER) + "\\";
  ASSERT_TRUE(CopyFileA((test_paths::DockletFolder() + "postwren.dll").c_str(),
                        (folder + "postwren-legacy.dll").c_str(), FALSE));
  const dockhost::DockletModule* legacy = dock_->LoadModule(folder + "postwren-legacy.dll");
  ASSERT_NE(legacy, nullptr);
  auto* slot = AddMailDocklet({}, "Docklet", legacy);
  // Without this check and the next, the test would pass just as well with a library that does
  // know identities, and the way by number would go untested.
  EXPECT_FALSE(InstanceOf(slot).mailLibrary.ByIdentity());
  EXPECT_TRUE(InstanceOf(slot).accounts[0].messageIds.empty());
  EXPECT_TRUE(WithPreviewer(slot, [&](Dialog& previewer) {
    previewer.SelectComboItem(IDC_PREVIEWER_ACCOUNTS, 0);
    previewer.SelectListItem(IDC_PREVIEWER_MESSAGES, 1);
    ASSERT_TRUE(previewer.Click(IDC_PREVIEWER_GET));
    ASSERT_TRUE(WaitForAction(previewer));
    EXPECT_NE(previewer.Text(IDC_PREVIEWER_TEXT).find("Body of Bravo message."), std::string::npos);
    // Get took the second line and Delete takes the third, so a number that is fixed or off by one
    // shows in at least one of the two.
    previewer.SelectListItem(IDC_PREVIEWER_MESSAGES, 2);
    ASSERT_TRUE(previewer.Click(IDC_PREVIEWER_DELETE));
    EXPECT_TRUE(dialog_driver::AnswerMessageBox("Delete", IDYES).seen);
    ASSERT_TRUE(WaitForAction(previewer));
    EXPECT_EQ(previewer.ListItems(IDC_PREVIEWER_MESSAGES), (std::vector<std::string>{LineOf(0), LineOf(1)}));
  }));
  EXPECT_EQ(SubjectsOnServer(), (std::vector<std::string>{"Alpha", "Bravo"}));
  EXPECT_EQ(InstanceOf(slot).accounts[0].messageCount, 2);
}

TEST_F(Previewer, TwoDockletsEachHaveAPreviewerOfTheirOwnOpenAtOnce) {
  auto* first = AddMailDocklet();
  // The same settings file and the same two mailboxes, but a section of its own, so the first
  // docklet's settings are not overwritten.
  auto* second = AddMailDocklet({}, "Second");
  // The dock clicks the second docklet from inside the first one's previewer loop.
  DockThreadAction clickSecond([&] { second->LeftClick(); });
  DriverThread driver([&] {
    // Both previewers carry the same caption, so the docklet's window is passed as well to tell
    // them apart. WithPreviewer searches by caption alone and would not do here.
    Dialog one = dialog_driver::WaitForDialog("E-mail previewer", dialog_driver::kDefaultTimeout, first->Window());
    ASSERT_TRUE(one);
    one.SelectComboItem(IDC_PREVIEWER_ACCOUNTS, 0);
    one.SelectListItem(IDC_PREVIEWER_MESSAGES, 1);
    clickSecond.RunOnDockThread();
    Dialog two = dialog_driver::WaitForDialog("E-mail previewer", dialog_driver::kDefaultTimeout, second->Window());
    ASSERT_TRUE(two);
    EXPECT_EQ(InstanceOf(first).previewerWindow, one.Window());
    EXPECT_EQ(InstanceOf(second).previewerWindow, two.Window());
    // The second previewer's choices are its own: the first one's Get still acts on its own line.
    two.SelectComboItem(IDC_PREVIEWER_ACCOUNTS, 1);
    // Home has no messages and no line is selected, so this Get has nothing to fetch and the
    // second preview must stay empty.
    EXPECT_TRUE(two.Click(IDC_PREVIEWER_GET));
    EXPECT_TRUE(one.Click(IDC_PREVIEWER_GET));
    EXPECT_TRUE(WaitForAction(one));
    EXPECT_NE(one.Text(IDC_PREVIEWER_TEXT).find("Body of Bravo message."), std::string::npos);
    EXPECT_EQ(two.Text(IDC_PREVIEWER_TEXT), "");
    // The second previewer's loop runs inside the first one's, so it is closed first. The first
    // click can return only after the nested one has.
    two.Close();
    EXPECT_TRUE(dialog_driver::WaitUntilGone(two.Window()));
    one.Close();
  });
  // The click blocks until the first previewer closes, so the driver must be running before it.
  EXPECT_TRUE(first->LeftClick());
  // The lambda uses this test's locals by reference, so the thread has to end before they go out
  // of scope.
  driver.Join();
  EXPECT_EQ(InstanceOf(first).previewerWindow, nullptr);
  EXPECT_EQ(InstanceOf(second).previewerWindow, nullptr);
}

TEST_F(Previewer, TheCloseBoxStoresThePlacementAndTheNextOpeningRestoresIt) {
  auto* slot = AddMailDocklet();
  RECT first{};
  EXPECT_TRUE(WithPreviewer(slot, [&](Dialog& previewer) {
    previewer.MoveTo(40, 50, 620, 410);
    // The rectangle is read back and not taken from the numbers above, so the test compares with
    // where the window really stands.
    first = previewer.WindowRect();
    previewer.Close();
    // The placement is looked at after the window is gone. WithPreviewer then finds the dialog no
    // longer valid and does not close it a second time.
    EXPECT_TRUE(dialog_driver::WaitUntilGone(previewer.Window()));
  }));
  const DockletSettings& settings = InstanceOf(slot).settings;
  EXPECT_EQ(settings.previewerLeft, first.left);
  EXPECT_EQ(settings.previewerTop, first.top);
  EXPECT_EQ(settings.previewerWidth, first.right - first.left);
  EXPECT_EQ(settings.previewerHeight, first.bottom - first.top);

  slot->Save(settings_.c_str(), "Docklet");
  char saved[32] = {};
  // A missing key gives the empty default, which equals no number, so a Save that skips the key
  // fails the next check.
  GetPrivateProfileStringA("Docklet", "PosRight", "", saved, sizeof saved, settings_.c_str());
  // With the window where it was asked to be, left is 40 and right is 660: the key must then hold
  // 620, not 660.
  EXPECT_EQ(std::string(saved), std::to_string(first.right - first.left)) << "PosRight holds the width";

  RECT second{};
  EXPECT_TRUE(WithPreviewer(slot, [&](Dialog& previewer) { second = previewer.WindowRect(); }));
  EXPECT_EQ(second.left, first.left);
  EXPECT_EQ(second.top, first.top);
  EXPECT_EQ(second.right, first.right);
  EXPECT_EQ(second.bottom, first.bottom);
}

TEST_F(Previewer, APlacementWithoutAHeightOrOnNoMonitorOpensCentredInTheTemplatesSize) {
  const struct {
    const char* name;
    SettingsValues placement;
  } kCases[] = {
      {"width without height", {{"PosLeft", "10"}, {"PosTop", "10"}, {"PosRight", "500"}, {"PosBottom", "0"}}},
      {"on an unplugged monitor",
       {{"PosLeft", "-6000"}, {"PosTop", "-4000"}, {"PosRight", "600"}, {"PosBottom", "400"}}},
  };
  const int screenWidth = GetSystemMetrics(SM_CXSCREEN), screenHeight = GetSystemMetrics(SM_CYSCREEN);
  // The case's name is also its section in the settings file, so neither docklet reads the other's
  // placement.
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    auto* slot = AddMailDocklet(c.placement, c.name);
    EXPECT_TRUE(WithPreviewer(slot, [&](Dialog& previewer) {
      const RECT window = previewer.WindowRect();
      const RECT units = previewer.ToDialogUnits(previewer.ClientRect());
      // The template's size is 322 by 167 dialog units. Units and pixels convert with rounding,
      // which the tolerance of 2 allows for.
      EXPECT_NEAR(units.right, 322, 2);
      EXPECT_NEAR(units.bottom, 167, 2);
      // The middle of the window is compared with the middle of the primary screen, which is what
      // SM_CXSCREEN and SM_CYSCREEN measure. Halving odd sizes costs up to a pixel.
      EXPECT_NEAR((window.left + window.right) / 2, screenWidth / 2, 2);
      EXPECT_NEAR((window.top + window.bottom) / 2, screenHeight / 2, 2);
    }));
    dock_->RemoveDocklet(slot);
  }
}

TEST_F(Previewer, OpensAsTheTemplateSaysAndLaysTheControlsOutOnEveryResize) {
  auto* slot = AddMailDocklet();
  EXPECT_TRUE(WithPreviewer(slot, [&](Dialog& previewer) {
    EXPECT_EQ(previewer.Caption(), "E-mail previewer");
    const LONG style = GetWindowLongA(previewer.Window(), GWL_STYLE);
    EXPECT_TRUE(style & WS_THICKFRAME);
    EXPECT_TRUE(style & WS_SYSMENU);
    EXPECT_FALSE(style & (WS_MINIMIZEBOX | WS_MAXIMIZEBOX));
    // Before the first resize the controls stand where the template puts them (dialog units).
    const struct {
      int id;
      const char* className;
      const char* text;
      RECT units;
    } kControls[] = {
        {IDC_PREVIEWER_DELETE, "Button", "&Delete message from server", {165, 5, 280, 19}},
        {IDC_PREVIEWER_GET, "Button", "Get e-mail message", {165, 22, 280, 36}},
        {IDC_PREVIEWER_TEXT_LABEL, "Static", "Preview of selected e-mail:", {170, 42, 285, 50}},
        {IDC_PREVIEWER_TEXT, "Edit", "", {168, 53, 318, 155}},
        {IDC_PREVIEWER_MESSAGES, "ListBox", "", {0, 20, 155, 155}},
        {IDC_PREVIEWER_STATUS, "Static", nullptr, {0, 159, 321, 167}},
    };
    for (const auto& control : kControls) {
      SCOPED_TRACE(control.id);
      EXPECT_EQ(previewer.ClassName(control.id), control.className);
      // A null text means that the control's text is not compared, as for the status line.
      if (control.text) {
        EXPECT_EQ(previewer.Text(control.id), control.text);
      }
      const RECT units = previewer.ControlRectInDialogUnits(control.id);
      EXPECT_NEAR(units.left, control.units.left, 1);
      EXPECT_NEAR(units.top, control.units.top, 1);
      EXPECT_NEAR(units.right, control.units.right, 1);
      EXPECT_NEAR(units.bottom, control.units.bottom, 1);
    }
    EXPECT_TRUE(previewer.Style(IDC_PREVIEWER_TEXT) & ES_READONLY);
    EXPECT_TRUE(previewer.Style(IDC_PREVIEWER_TEXT) & ES_MULTILINE);
    // The order of lines carries meaning: these tests take line i for message i and entry i for
    // account i. A sorted list or box would break that match.
    EXPECT_FALSE(previewer.Style(IDC_PREVIEWER_MESSAGES) & LBS_SORT);
    EXPECT_FALSE(previewer.Style(IDC_PREVIEWER_ACCOUNTS) & CBS_SORT);

    const auto size = [&](int id) {
      const RECT r = previewer.ControlRect(id);
      return SIZE{r.right - r.left, r.bottom - r.top};
    };
    // Measured before the first resize. The layout moves these controls but must leave the
    // buttons, the label and the height of the account box at the template's size.
    const SIZE button = size(IDC_PREVIEWER_DELETE), get = size(IDC_PREVIEWER_GET),
               label = size(IDC_PREVIEWER_TEXT_LABEL), combo = size(IDC_PREVIEWER_ACCOUNTS);
    // The window is first set large and then small, so the layout is seen to follow in both
    // directions.
    for (const SIZE outer : {SIZE{700, 500}, SIZE{420, 260}}) {
      previewer.MoveTo(30, 30, outer.cx, outer.cy);
      const RECT client = previewer.ClientRect();
      const int w = client.right, h = client.bottom, m = w / 2;
      const struct {
        int id;
        RECT expected;  // left, top, right, bottom in client pixels
      } kLayout[] = {
          {IDC_PREVIEWER_STATUS, {0, h - 15, w, h}},
          {IDC_PREVIEWER_ACCOUNTS, {5, 5, m, 5 + combo.cy}},
          {IDC_PREVIEWER_MESSAGES, {5, 30, m, h - 20}},
          {IDC_PREVIEWER_DELETE, {m + 5, 5, m + 5 + button.cx, 5 + button.cy}},
          {IDC_PREVIEWER_GET, {m + 5, 35, m + 5 + get.cx, 35 + get.cy}},
          {IDC_PREVIEWER_TEXT_LABEL, {m + 5, 60, m + 5 + label.cx, 60 + label.cy}},
          {IDC_PREVIEWER_TEXT, {m + 5, 80, w - 10, h - 20}},
      };
      for (const auto& place : kLayout) {
        SCOPED_TRACE(std::to_string(outer.cx) + " wide, control " + std::to_string(place.id));
        const RECT r = previewer.ControlRect(place.id);
        EXPECT_EQ(r.left, place.expected.left);
        EXPECT_EQ(r.top, place.expected.top);
        EXPECT_EQ(r.right, place.expected.right);
        EXPECT_EQ(r.bottom, place.expected.bottom);
      }
    }
  }));
}

TEST_F(Previewer, AGetFromAStalledServerKeepsEverythingAnsweringAndClosingReturnsAtOnce) {
  auto* slot = AddMailDocklet();
  SilentServer stalled;
  // The lines came from Dovecot; Get now asks a server that never answers.
  InstanceOf(slot).accounts[0].port = stalled.Port();
  const int connectionsBefore = stalled.Connections();
  const int threadsBefore = process_census::Threads();
  // Written on the driver thread and read after WithPreviewer has joined it, so they need no lock.
  bool disabledWhileWaiting = false, dockAnswered = false, previewerAnswered = false;
  EXPECT_TRUE(WithPreviewer(slot, [&](Dialog& previewer) {
    previewer.SelectComboItem(IDC_PREVIEWER_ACCOUNTS, 0);
    previewer.SelectListItem(IDC_PREVIEWER_MESSAGES, 0);
    previewer.SetText(IDC_PREVIEWER_TEXT, "the text before");
    ASSERT_TRUE(previewer.Click(IDC_PREVIEWER_GET));
    // From the connection on, the worker is known to be waiting. Earlier, the status line and the
    // buttons might not yet show the running Get.
    ASSERT_TRUE(dialog_driver::WaitFor([&] { return stalled.Connections() > connectionsBefore; }));
    EXPECT_EQ(previewer.Text(IDC_PREVIEWER_STATUS), "receiving message from server...");
    disabledWhileWaiting = !previewer.Enabled(IDC_PREVIEWER_GET) && !previewer.Enabled(IDC_PREVIEWER_DELETE) &&
                           !previewer.Enabled(IDC_PREVIEWER_ACCOUNTS);
    // Click reports false for a disabled button. The connection count after the previewer closes
    // confirms that no second request went out.
    EXPECT_FALSE(previewer.Click(IDC_PREVIEWER_GET));
    // Both windows must handle messages within two seconds while the server keeps silent, which
    // they could not if the Get ran on the dock's thread.
    dockAnswered = dialog_driver::Settle(slot->Window(), 2000);
    previewerAnswered = dialog_driver::Settle(previewer.Window(), 2000);
    EXPECT_EQ(previewer.Text(IDC_PREVIEWER_TEXT), "the text before");
    previewer.Close();
  }));
  // Back from the click while the server still keeps the worker waiting.
  EXPECT_EQ(stalled.Connections(), connectionsBefore + 1);
  EXPECT_GT(process_census::Threads(), threadsBefore) << "the worker had ended before the click returned";
  EXPECT_TRUE(disabledWhileWaiting);
  EXPECT_TRUE(dockAnswered);
  EXPECT_TRUE(previewerAnswered);
  EXPECT_EQ(InstanceOf(slot).previewerWindow, nullptr);
  stalled.HangUp();  // the worker's late result goes nowhere
  // The thread count falling back to where it began shows that the worker has ended; the pumping
  // afterwards gives any late message of it time to arrive.
  EXPECT_TRUE(dock_->PumpUntil([&] { return process_census::Threads() <= threadsBefore; }, 10000));
  dock_->PumpFor(200);
}

// A delete shows the new total at once, as a check that finds it would: the label, the icon and the
// menu; the account box entry keeps its count until it is filled again.
TEST_F(Previewer, ADeleteShowsTheNewTotalInTheLabelTheIconAndTheMenuAtOnce) {
  auto* slot = AddMailDocklet();
  // The label gives the total over both accounts: three in Work and none in Home.
  ASSERT_EQ(Labels(slot).back(), "3 new e-mails");
  const dockhost::RecordedImage iconOfThree = LastIcon(slot);
  DockThreadAction rightClick([&] { slot->RightClick(); });
  dockhost::RecordedImage iconAfterDelete;
  EXPECT_TRUE(WithPreviewer(slot, [&](Dialog& previewer) {
    previewer.SelectComboItem(IDC_PREVIEWER_ACCOUNTS, 0);
    previewer.SelectListItem(IDC_PREVIEWER_MESSAGES, 0);
    DeleteChosen(previewer);
    EXPECT_EQ(Labels(slot).back(), "2 new e-mails");
    iconAfterDelete = LastIcon(slot);
    // The menu is opened while the previewer is still up. It must already list the two messages
    // left, although the account box goes on saying "Work (3)".
    EXPECT_EQ(MenuLinesOf(rightClick, "Work"), (Strings{LineOf(1), LineOf(2)}));
    EXPECT_EQ(previewer.ComboItems(IDC_PREVIEWER_ACCOUNTS), (Strings{"Work (3)", "Home (0)"}));
  }));
  EXPECT_NE(iconAfterDelete.argb, iconOfThree.argb) << "the icon still shows three";
  // The check that finds the two messages left shows what the delete showed.
  const size_t labels = Labels(slot).size();
  Tick(slot, kCheckTimerId);
  // A check adds two labels, the one saying that it is checking and then its result. Waiting for
  // one would compare the wrong label.
  ASSERT_TRUE(WaitForLabels(slot, labels + 2));
  EXPECT_EQ(Labels(slot).back(), "2 new e-mails");
  EXPECT_EQ(LastIcon(slot).argb, iconAfterDelete.argb);
}

// The label a delete leaves names the accounts the last check could not check, as that check's did.
TEST_F(Previewer, TheLabelADeleteLeavesStillNamesTheAccountsThatFailed) {
  // Written out here because AddMailDocklet makes Home the second account, and this test needs one
  // that fails.
  SettingsValues values = {{"AccountsCount", "2"}, {"Animation", "0"}, {"Attention", "0"}};
  for (auto& kv : Account(1, "Work", workUser_)) values.push_back(kv);
  for (auto& kv : AccountKeys(2, "Away", "127.0.0.1", 1)) values.push_back(kv);  // nothing listens there
  WriteSettingsSection(settings_, "WithAFailure", values);
  auto* slot = AddDocklet(settings_.c_str(), "WithAFailure");
  ASSERT_TRUE(WaitForLabels(slot, 2));
  // The total counts the accounts that answered, and the one that did not is named behind it. The
  // delete must change the number and keep the name.
  ASSERT_EQ(Labels(slot).back(), "3 new e-mails (failed: Away)");
  EXPECT_TRUE(WithPreviewer(slot, [&](Dialog& previewer) {
    previewer.SelectComboItem(IDC_PREVIEWER_ACCOUNTS, 0);
    previewer.SelectListItem(IDC_PREVIEWER_MESSAGES, 1);
    DeleteChosen(previewer);
  }));
  EXPECT_EQ(Labels(slot).back(), "2 new e-mails (failed: Away)");
  EXPECT_EQ(SubjectsOnServer(), (Strings{"Alpha", "Charlie"}));
}

// With the older mail library a delete goes by number. A check that replaced the lines before the
// result came in has numbered the messages afresh: the result then changes neither the lines nor the
// count (the check's lines already say what is on the server).
TEST_F(Previewer, WithAMailLibraryThatNamesNoMessagesADeleteAfterACheckLeavesTheChecksLines) {
  const std::string folder = test_paths::FromLinux(LEGACY_DOCKLET_FOLDER) + "\\";
  ASSERT_TRUE(CopyFileA((test_paths::DockletFolder() + "postwren.dll").c_str(),
                        (folder + "postwren-legacy.dll").c_str(), FALSE));
  const dockhost::DockletModule* legacy = dock_->LoadModule(folder + "postwren-legacy.dll");
  ASSERT_NE(legacy, nullptr);
  // The first and the last message are the telling cases. With 0 deleted, the check stores Bravo,
  // Charlie; taking position 0 out again would lose Bravo and leave a count of 1. With 2 deleted,
  // the check's two lines no longer have a position 2.
  const struct {
    int deleted;
    Strings left;
  } kCases[] = {{0, {"Bravo", "Charlie"}}, {2, {"Alpha", "Bravo"}}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.deleted);
    // The case before has deleted a message, so the mailbox is filled again for each.
    FillWorkMailbox();
    auto* slot = AddMailDocklet({}, "Legacy", legacy);
    ASSERT_FALSE(InstanceOf(slot).mailLibrary.ByIdentity());
    // The dock's thread, busy until the message is gone from the server, runs a whole check before it
    // takes the delete's result: the dock's check timer, then its sound watch ticks until the check ends.
    DockThreadAction checkBeforeTheResult([&] {
      // Holding the dock's thread here keeps the delete's result waiting, as that thread is the
      // one to take it.
      dialog_driver::WaitFor([&] { return SubjectsOnServer() == c.left; }, 20000);
      Tick(slot, kCheckTimerId);
      dialog_driver::WaitFor(
          [&] {
            Tick(slot, kSoundWatchTimerId);
            return InstanceOf(slot).worker == nullptr;
          },
          20000);
    });
    Strings listed;
    EXPECT_TRUE(WithPreviewer(slot, [&](Dialog& previewer) {
      previewer.SelectComboItem(IDC_PREVIEWER_ACCOUNTS, 0);
      previewer.SelectListItem(IDC_PREVIEWER_MESSAGES, c.deleted);
      ASSERT_TRUE(previewer.Click(IDC_PREVIEWER_DELETE));
      EXPECT_TRUE(dialog_driver::AnswerMessageBox("Delete", IDYES).seen);
      // Run after the Yes, since the action waits for the message to go from the server, and it
      // goes once the delete is under way.
      checkBeforeTheResult.RunOnDockThread();
      EXPECT_TRUE(WaitForAction(previewer));
      listed = previewer.ListItems(IDC_PREVIEWER_MESSAGES);
    }));
    EXPECT_EQ(SubjectsOnServer(), c.left);
    const MailAccount& work = InstanceOf(slot).accounts[0];
    EXPECT_EQ(work.messageCount, 2);
    const Strings lines = {"Ann Lee - " + c.left[0], "Ann Lee - " + c.left[1]};
    EXPECT_EQ(StoredLines(work), lines);
    EXPECT_EQ(listed, lines);
    EXPECT_EQ(Labels(slot).back(), "2 new e-mails");
    dock_->RemoveDocklet(slot);
  }
}

// While the previewer is open the accounts dialog (from the docklet's menu, through the previewer's
// loop) changes the account list: the account box follows, its choice kept on the same account.
TEST_F(Previewer, TheAccountBoxFollowsTheAccountListKeepingTheChosenAccount) {
  using Edit = std::function<void(const Dialog&)>;
  // The index is captured by value, because the returned function runs long after this call has
  // ended.
  const auto remove = [](int index) -> Edit {
    return [index](const Dialog& accounts) {
      accounts.SelectListItem(IDC_ACCOUNT_LIST, index);
      accounts.Click(IDC_ACCOUNT_DELETE);
    };
  };
  const auto rename = [](int index, const char* name) -> Edit {
    return [index, name](const Dialog& accounts) {
      accounts.SelectListItem(IDC_ACCOUNT_LIST, index);
      accounts.SetText(IDC_ACCOUNT_NAME, name);
      accounts.Click(IDC_ACCOUNT_SAVE);
    };
  };
  const auto newServer = [](int index) -> Edit {
    return [index](const Dialog& accounts) {
      accounts.SelectListItem(IDC_ACCOUNT_LIST, index);
      // Names under .invalid never resolve. The account now points to another server, so the lines
      // from the old one no longer belong to it: its entry falls from 3 to 0 and the list empties.
      accounts.SetText(IDC_ACCOUNT_HOST, "elsewhere.invalid");
      accounts.Click(IDC_ACCOUNT_SAVE);
    };
  };
  const Edit add = [](const Dialog& accounts) { accounts.Click(IDC_ACCOUNT_ADD); };
  const Strings workLines = {LineOf(0), LineOf(1), LineOf(2)};
  // In the first case Home is entry 1 and Work above it is removed: Home becomes entry 0 and the
  // choice must move there with it. Only when the chosen account itself goes is the choice -1.
  const struct {
    const char* name;
    int chosen;  // the entry chosen before
    Edit edit;
    Strings entries;  // the box afterwards
    int selection;    // its choice afterwards
    Strings lines;    // the list afterwards
  } kCases[] = {
      {"the account above the chosen one removed", 1, remove(0), {"Home (0)"}, 0, {}},
      {"the account below the chosen one removed", 0, remove(1), {"Work (3)"}, 0, workLines},
      {"the chosen account removed", 0, remove(0), {"Home (0)"}, -1, {}},
      {"an account added", 0, add, {"Work (3)", "Home (0)", "New e-mailaccount (0)"}, 0, workLines},
      {"the chosen account renamed", 0, rename(0, "Office"), {"Office (3)", "Home (0)"}, 0, workLines},
      {"the other account renamed", 0, rename(1, "House"), {"Work (3)", "House (0)"}, 0, workLines},
      {"the chosen account given another server", 0, newServer(0), {"Work (0)", "Home (0)"}, 0, {}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    auto* slot = AddMailDocklet({}, c.name);
    DockThreadAction rightClick([&] { slot->RightClick(); });
    EXPECT_TRUE(WithPreviewer(slot, [&](Dialog& previewer) {
      previewer.SelectComboItem(IDC_PREVIEWER_ACCOUNTS, c.chosen);
      previewer.SetText(IDC_PREVIEWER_TEXT, "a message shown before");
      rightClick.RunOnDockThread();
      const dialog_driver::EntryOpening opening = dialog_driver::OpenEntry(dialog_driver::Entry::kAccounts);
      ASSERT_TRUE(opening.dialog);
      c.edit(opening.dialog);
      opening.dialog.Close();
      ASSERT_TRUE(dialog_driver::WaitUntilGone(opening.dialog.Window()));
      dialog_driver::Settle(previewer.Window());
      EXPECT_EQ(previewer.ComboItems(IDC_PREVIEWER_ACCOUNTS), c.entries);
      EXPECT_EQ(previewer.ComboSelection(IDC_PREVIEWER_ACCOUNTS), c.selection);
      EXPECT_EQ(previewer.ListItems(IDC_PREVIEWER_MESSAGES), c.lines);
      // Entry 0 is Work, whose lines are the same if all three are still listed; entry 1 is Home,
      // which had none, so an empty list is unchanged. For the new server the list is empty where
      // Work's lines were, and the preview must be cleared.
      const bool sameLines = c.chosen == 0 ? c.lines == workLines : c.lines.empty();
      EXPECT_EQ(previewer.Text(IDC_PREVIEWER_TEXT), sameLines ? "a message shown before" : "")
          << "the preview goes with the lines it came from";
      // Each entry, chosen now, shows the lines of the account it names.
      for (size_t entry = 0; entry < c.entries.size(); ++entry) {
        previewer.SelectComboItem(IDC_PREVIEWER_ACCOUNTS, static_cast<int>(entry));
        // The count marks the account that has Work's messages under any name: "Office (3)"
        // matches, "Work (0)" does not.
        const bool work = c.entries[entry].find("(3)") != std::string::npos;
        EXPECT_EQ(previewer.ListItems(IDC_PREVIEWER_MESSAGES), work ? workLines : Strings{}) << c.entries[entry];
      }
    }));
    dock_->RemoveDocklet(slot);
  }
}

// Get and Delete started from the keyboard: while their buttons are disabled the focus is in the
// message list, and when the action ends it is back on the button, so that the keyboard goes on.
TEST_F(Previewer, GetAndDeleteFromTheKeyboardLeaveTheFocusWhereTheKeyboardWorks) {
  auto* slot = AddMailDocklet();
  SilentServer stalled;
  // Kept so that the last part can go back to the server that answers.
  const int dovecot = InstanceOf(slot).accounts[0].port;
  const struct {
    int button;
    const char* caption;  // of the failure box
  } kCases[] = {{IDC_PREVIEWER_GET, "Get message"}, {IDC_PREVIEWER_DELETE, "Delete"}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.caption);
    InstanceOf(slot).accounts[0].port = stalled.Port();  // the lines came from Dovecot
    EXPECT_TRUE(WithPreviewer(slot, [&](Dialog& previewer) {
      previewer.SelectComboItem(IDC_PREVIEWER_ACCOUNTS, 0);
      previewer.SelectListItem(IDC_PREVIEWER_MESSAGES, 1);
      const int connections = stalled.Connections();
      previewer.FocusControl(c.button);
      // The key goes to the focused control, so the rest has no meaning unless the button really
      // has the focus.
      ASSERT_EQ(previewer.Focus(), previewer.Control(c.button));
      previewer.PressKey(VK_SPACE);
      if (c.button == IDC_PREVIEWER_DELETE) {
        EXPECT_TRUE(dialog_driver::AnswerMessageBox("Delete", IDYES).seen);
      }
      ASSERT_TRUE(dialog_driver::WaitFor([&] { return stalled.Connections() > connections; }));
      EXPECT_FALSE(previewer.Enabled(c.button));
      // A disabled button that kept the focus would leave the keyboard without effect, so the
      // focus has to be in the list meanwhile.
      EXPECT_EQ(previewer.Focus(), previewer.Control(IDC_PREVIEWER_MESSAGES));
      // The two actions share this end of the status text, so one check serves both.
      EXPECT_NE(previewer.Text(IDC_PREVIEWER_STATUS).find("server..."), std::string::npos);
      // The hang-up makes the waiting action fail, which brings up the box. The focus is looked at
      // after that box has closed and the buttons are enabled again.
      stalled.HangUp();
      EXPECT_TRUE(dialog_driver::AnswerMessageBox(c.caption, IDOK, 20000).seen);
      ASSERT_TRUE(WaitForAction(previewer));
      EXPECT_EQ(previewer.Focus(), previewer.Control(c.button));
    }));
  }
  // A Get that succeeds gives the focus back too, and the next Space gets the message again.
  InstanceOf(slot).accounts[0].port = dovecot;
  EXPECT_TRUE(WithPreviewer(slot, [&](Dialog& previewer) {
    previewer.SelectComboItem(IDC_PREVIEWER_ACCOUNTS, 0);
    previewer.SelectListItem(IDC_PREVIEWER_MESSAGES, 1);
    previewer.FocusControl(IDC_PREVIEWER_GET);
    for (int round = 0; round < 2; ++round) {
      previewer.SetText(IDC_PREVIEWER_TEXT, "");
      previewer.PressKey(VK_SPACE);
      // In the second round the status line is already empty and Get enabled, so WaitForAction
      // alone could pass before the key was handled. The emptied preview filling again proves that
      // a new Get ran.
      ASSERT_TRUE(dialog_driver::WaitFor([&] { return !previewer.Text(IDC_PREVIEWER_TEXT).empty(); }, 20000));
      ASSERT_TRUE(WaitForAction(previewer));
      EXPECT_NE(previewer.Text(IDC_PREVIEWER_TEXT).find("Body of Bravo message."), std::string::npos);
      EXPECT_EQ(previewer.Focus(), previewer.Control(IDC_PREVIEWER_GET));
    }
  }));
}

}  // namespace
