/*
 * Plays the user in the previewer and in the context menu. Each session creates a driver thread
 * that works the dialog or menu, while the calling thread, the dock's, makes the click that opens
 * it and then joins the driver. What the driver finds goes into the outcome and the error list,
 * and the caller reads the outcome after the join. In the previewer a message is read first,
 * another is deleted next, and a check is run last, unless an earlier step got stuck.
 */
#include "user_sessions.h"

#include <atomic>

#include "dialog_driver.h"
#include "dock_thread_action.h"
#include "menu_driver.h"
#include "resource_ids.h"
#include "soak_mailboxes.h"

namespace soak {

namespace {

using dialog_driver::Dialog;

// Bounds for failure, never measurements: a Get or Delete on loopback takes milliseconds, and the mail
// library gives up on a silent server after 30 s.
constexpr DWORD kActionTimeout = 90000;
constexpr DWORD kCheckTimeout = 180000;

// Whether the docklet's check runs, asked on the dock's thread (the record is that thread's alone).
class CheckProbe {
 public:
  // The action keeps this and a reference to the instance, so the probe must stay where it was
  // built and the instance must outlive it.
  explicit CheckProbe(const DockletInstance& instance)
      : action_([this, &instance] { answer_ = instance.worker ? kRunning : kIdle; }) {}
  // From the driver's thread; false when the dock's thread did not answer.
  bool Running(bool& running) {
    // Reset before the action runs, so that the wait below cannot take the answer to an earlier
    // question for this one.
    answer_ = kUnknown;
    action_.RunOnDockThread();
    if (!dialog_driver::WaitFor([&] { return answer_ != kUnknown; }, 10000)) return false;
    running = answer_ == kRunning;
    return true;
  }

 private:
  enum Answer { kUnknown, kRunning, kIdle };
  // Atomic because the dock's thread writes it while the driver's thread polls it. Declared before
  // action_, so it exists before the action that writes it and is destroyed after it.
  std::atomic<int> answer_{kUnknown};
  DockThreadAction action_;
};

// Waits until a Get or Delete has ended (the status line cleared, Get enabled again); a failure box on
// the way is read, answered and reported. False when the action did not end in time.
bool AwaitAction(const Dialog& previewer, const char* failureCaption, const std::string& what, SoakErrors& errors,
                 bool& failed) {
  // The return value and failed are separate results: an action that ended with a failure box
  // gives true with failed set, and false means only that the time ran out.
  failed = false;
  return dialog_driver::WaitFor(
      [&] {
        if (dialog_driver::FindDialog(failureCaption, previewer.Window())) {
          const dialog_driver::MessageBoxSeen box = dialog_driver::AnswerMessageBox(failureCaption, IDOK);
          errors.Add("previewer", what + " failed: " + box.text);
          failed = true;
        }
        // Both conditions must hold in the same poll; a cleared status line with Get still
        // disabled counts as unfinished.
        return previewer.Text(IDC_PREVIEWER_STATUS).empty() && previewer.Enabled(IDC_PREVIEWER_GET);
      },
      kActionTimeout);
}

bool Contains(const std::vector<std::string>& lines, const std::string& line) {
  for (const std::string& l : lines)
    if (l == line) return true;
  return false;
}

// Clicks Delete for the selected line and answers the question.
bool AskToDelete(const Dialog& previewer, const std::string& subject, int answer, SoakErrors& errors) {
  if (!previewer.Click(IDC_PREVIEWER_DELETE)) {
    errors.Add("previewer", "Delete could not be clicked");
    return false;
  }
  if (!dialog_driver::AnswerMessageBox("Delete", answer).seen) {
    errors.Add("previewer", "no question before deleting " + subject);
    return false;
  }
  return true;
}

// Reads one line's message and deletes the one after it (the first question answered No, if so planned).
void ReadAndDelete(const Dialog& previewer, const SoakAccount& account, const PreviewerPlan& plan, SoakErrors& errors,
                   PreviewerOutcome& outcome) {
  // This copy of the list is the reference for the whole session: both picks index into it, and
  // the lists after a No and after the delete are compared with it.
  const std::vector<std::string> lines = previewer.ListItems(IDC_PREVIEWER_MESSAGES);
  if (lines.empty()) {
    errors.Add("previewer", account.name + " shows no lines");
    return;
  }
  const std::size_t read = plan.pick % lines.size();
  const std::string subject = SoakMailboxes::SubjectOfLine(lines[read]);
  if (subject.empty()) errors.Add("previewer", account.name + " shows a line of another mailbox: " + lines[read]);
  previewer.SelectListItem(IDC_PREVIEWER_MESSAGES, static_cast<int>(read));
  bool failed = false;
  if (!previewer.Click(IDC_PREVIEWER_GET) ||
      !AwaitAction(previewer, "Get message", "Get of " + subject, errors, failed)) {
    errors.Add("hang", "Get of " + subject + " did not end");
    // Stuck makes the session skip the check inside and makes RunCheck end the run; other errors
    // are counted and the run goes on.
    outcome.stuck = true;
    return;
  }
  const std::string text = previewer.Text(IDC_PREVIEWER_TEXT);
  // A failed Get has already been reported by AwaitAction, so its text is not judged as well.
  if (!failed && text.find(SoakMailboxes::BodyOf(subject)) == std::string::npos)
    errors.Add("previewer", "Get of " + subject + " showed another text: " + text.substr(0, 200));

  // With a single line the next one would be the line just read, so nothing is deleted.
  if (!plan.deleteOne || lines.size() < 2) return;
  const std::size_t chosen = (read + 1) % lines.size();
  const std::string doomed = SoakMailboxes::SubjectOfLine(lines[chosen]);
  previewer.SelectListItem(IDC_PREVIEWER_MESSAGES, static_cast<int>(chosen));
  if (plan.answerNoFirst) {
    if (!AskToDelete(previewer, doomed, IDNO, errors)) return;
    dialog_driver::Settle(previewer.Window());
    if (previewer.ListItems(IDC_PREVIEWER_MESSAGES) != lines)
      errors.Add("previewer", "a delete answered No changed the lines");
  }
  if (!AskToDelete(previewer, doomed, IDYES, errors)) return;
  // The question and the failure box share the caption "Delete", so the question must have been
  // answered before this wait, or it would be taken for a failure.
  if (!AwaitAction(previewer, "Delete", "Delete of " + doomed, errors, failed)) {
    errors.Add("hang", "Delete of " + doomed + " did not end");
    outcome.stuck = true;
    return;
  }
  // deletedSubject stays empty here, so the caller does not note a delete and the message is still
  // expected in the mailbox.
  if (failed) return;
  outcome.deletedSubject = doomed;
  const std::vector<std::string> after = previewer.ListItems(IDC_PREVIEWER_MESSAGES);
  // Both tests are needed: the chosen line must be gone and nothing else with it, so 30 lines must
  // become 29.
  if (Contains(after, lines[chosen]) || after.size() + 1 != lines.size())
    errors.Add("previewer", "the list after deleting " + doomed + " has " + std::to_string(after.size()) +
                                " lines, before " + std::to_string(lines.size()));
}

// The dock's check timer through the previewer's loop; the refresh question is answered as planned.
void CheckWhileOpen(dockhost::DockletSlot& slot, CheckProbe& probe, const PreviewerPlan& plan, SoakErrors& errors,
                    PreviewerOutcome& outcome) {
  // Posted, so the driver does not wait for the handler. The probe's question must be answered
  // after this message is handled, or the check would seem not to have started.
  PostMessageA(slot.Window(), WM_TIMER, kCheckTimerId, 0);
  bool running = false;
  if (!probe.Running(running)) {
    errors.Add("hang", "the dock's thread did not answer inside the previewer");
    outcome.stuck = true;
    return;
  }
  if (!running) {
    errors.Add("check", "the timer inside the previewer started no check");
    return;
  }
  const bool ended = dialog_driver::WaitFor(
      [&] {
        if (dialog_driver::FindDialog("New e-mails"))
          outcome.askedToRefresh = dialog_driver::AnswerMessageBox("New e-mails", plan.refreshAnswer).seen;
        // A probe without an answer counts as a check still running, so a silent dock thread ends
        // in the timeout below and not in a false success.
        bool stillRunning = true;
        return probe.Running(stillRunning) && !stillRunning;
      },
      kCheckTimeout);
  if (!ended) {
    errors.Add("hang", "a check inside the previewer did not end");
    outcome.stuck = true;
    return;
  }
  // Set only for a check that both started and ended; without it RunCheck triggers a check of its
  // own after the session.
  outcome.checked = true;
}

}  // namespace

PreviewerOutcome RunPreviewerSession(dockhost::DockletSlot& slot, DockletInstance& instance,
                                     const std::vector<SoakAccount>& accounts, const PreviewerPlan& plan,
                                     SoakErrors& errors) {
  PreviewerOutcome outcome;
  // Built before the driver, whose lambda uses it by reference along with the other locals; they
  // must all last until the join.
  CheckProbe probe(instance);
  DriverThread driver([&] {
    Dialog previewer = dialog_driver::WaitForDialog("E-mail previewer");
    outcome.opened = previewer.Valid();
    if (!outcome.opened) {
      errors.Add("previewer", "did not open");
      return;
    }
    const SoakAccount& account = accounts[plan.account];
    const std::vector<std::string> entries = previewer.ComboItems(IDC_PREVIEWER_ACCOUNTS);
    // The size is compared first, which keeps the index in range. The " (" after the name stops a
    // longer name with the same beginning from matching.
    if (entries.size() != accounts.size() || entries[plan.account].rfind(account.name + " (", 0) != 0)
      errors.Add("previewer", "the account box does not list the accounts in order");
    previewer.SelectComboItem(IDC_PREVIEWER_ACCOUNTS, static_cast<int>(plan.account));
    ReadAndDelete(previewer, account, plan, errors, outcome);
    if (!outcome.stuck && plan.checkWhileOpen) CheckWhileOpen(slot, probe, plan, errors, outcome);
    // Also reached after a stuck action; only a previewer that did not open skips the closing.
    previewer.Close();
    if (!dialog_driver::WaitUntilGone(previewer.Window())) errors.Add("previewer", "did not close");
  });
  if (!slot.LeftClick()) errors.Add("previewer", "the left click was refused");
  driver.Join();
  if (instance.previewerWindow) errors.Add("previewer", "the instance still names a previewer after it closed");
  return outcome;
}

// The result tells whether the menu was driven to its end, by choosing or dismissing, not whether
// its lines were right. When a check was to be chosen and this is false, RunCheck uses the timer
// instead.
bool RunMenuSession(dockhost::DockletSlot& slot, const std::string& accountName, MenuPlan plan, SoakErrors& errors) {
  bool driven = false;
  DriverThread driver([&] {
    dialog_driver::MenuDriver menu;
    if (!menu.WaitOpen()) {
      errors.Add("menu", "did not open");
      return;
    }
    if (plan == MenuPlan::kCheckNow) {
      driven = menu.Choose({"Check for new e-mails now"});
      if (!driven) errors.Add("menu", "\"Check for new e-mails now\" could not be chosen");
      return;
    }
    if (menu.Open({"New e-mails", accountName})) {
      const std::vector<dialog_driver::MenuItem> items = menu.Items();
      // An empty submenu fails, and so does a single item without the run's sender prefix.
      bool ours = !items.empty();
      for (const auto& item : items) ours = ours && !SoakMailboxes::SubjectOfLine(item.text).empty();
      if (!ours) errors.Add("menu", "the lines of " + accountName + " are not its messages'");
    } else {
      errors.Add("menu", "no lines of " + accountName + " under \"New e-mails\"");
    }
    // Runs whether or not the lines were found, since the menu is open in both cases.
    driven = menu.Dismiss();
    if (!driven) errors.Add("menu", "could not be dismissed");
  });
  slot.RightClick();
  driver.Join();
  return driven;
}

}  // namespace soak
