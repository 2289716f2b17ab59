#include "previewer.h"

#include <string>

#include "check_cycle.h"
#include "dialog_instance.h"
#include "instance.h"
#include "mail_action.h"
#include "message_lines.h"
#include "modal_dialog.h"
#include "previewer_refresh.h"
#include "previewer_state.h"
#include "previewer_window.h"
#include "push_cycle.h"
#include "resource_ids.h"

namespace {

// The worker of a Get or Delete has a result (wParam: its serial, lParam: the MailAction).
constexpr UINT kMailActionDoneMessage = WM_APP + 0x41;

constexpr char kGoneReason[] = "The message is no longer on the server.";
constexpr char kNoIdentityReason[] = "The mail library did not say which message this line stands for.";
constexpr char kSignInNeededReason[] =
    "The provider no longer accepts this account's sign-in: sign in again in the accounts dialog.";

// The sign is tested first: "no selection" comes as -1, which would turn into a huge value as a
// size_t.
bool IndexInRange(int32_t index, std::size_t size) { return index >= 0 && static_cast<std::size_t>(index) < size; }

void SetStatus(HWND dialog, const char* text) { SetDlgItemTextA(dialog, IDC_PREVIEWER_STATUS, text); }

// The failure box keeps its own text; the reason, when there is one, goes on a line below it.
// Returns false when the instance was destroyed while the box was open.
bool ShowFailure(DockletInstance& instance, HWND dialog, const char* text, const char* caption,
                 const std::string& reason) {
  // With a reason the box reads, for instance, "Could not get e-mail from server" and below it
  // "The message is no longer on the server."
  std::string shown = text;
  if (!reason.empty()) shown += "\n" + reason;
  bool alive = true;
  RunMessageBox(instance, dialog, shown.c_str(), caption, MB_OK | MB_ICONERROR, alive);
  return alive;
}

constexpr int kActionControls[] = {IDC_PREVIEWER_DELETE, IDC_PREVIEWER_GET, IDC_PREVIEWER_ACCOUNTS};

void EnableActions(HWND dialog, bool enabled) {
  for (int id : kActionControls) EnableWindow(GetDlgItem(dialog, id), enabled ? TRUE : FALSE);
}

void FocusControl(HWND dialog, HWND control) {
  SendMessageA(dialog, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(control), TRUE);
}

// A disabled control loses the keyboard focus to nowhere: the focus goes to the message list first
// (which stays enabled), and the control that had it is remembered to get it back afterwards.
void DisableActions(HWND dialog, PreviewerState& state) {
  HWND focus = GetFocus();
  state.focusBeforeAction = nullptr;
  for (int id : kActionControls) {
    HWND control = GetDlgItem(dialog, id);
    if (focus && (focus == control || IsChild(control, focus))) state.focusBeforeAction = control;
  }
  if (state.focusBeforeAction) FocusControl(dialog, GetDlgItem(dialog, IDC_PREVIEWER_MESSAGES));
  EnableActions(dialog, false);
}

// The focus goes back where it was when the action started, unless the user has moved it on since
// (or has gone to another window: the previewer then keeps the focus it remembers).
void EnableActionsAgain(HWND dialog, PreviewerState& state) {
  EnableActions(dialog, true);
  HWND previous = state.focusBeforeAction;
  state.focusBeforeAction = nullptr;
  if (!previous || GetActiveWindow() != dialog) return;
  HWND focus = GetFocus();
  if (!focus || focus == dialog || focus == GetDlgItem(dialog, IDC_PREVIEWER_MESSAGES)) FocusControl(dialog, previous);
}

void OnInitDialog(HWND dialog, DockletInstance& instance) {
  SetPropA(dialog, kInstanceProperty, reinterpret_cast<HANDLE>(&instance));
  auto* state = new PreviewerState();
  SetWindowLongPtrA(dialog, DWLP_USER, reinterpret_cast<LONG_PTR>(state));
  RestorePlacement(dialog, instance.settings);
  KeepEscapeFromThePreview(dialog);
  SetDlgItemTextA(dialog, IDC_PREVIEWER_TEXT, "");
  state->entryAccountIds = FillAccountCombo(instance, GetDlgItem(dialog, IDC_PREVIEWER_ACCOUNTS));
  state->previousPreviewer = instance.previewerWindow;
  instance.previewerWindow = dialog;
}

void OnAccountChosen(HWND dialog, DockletInstance& instance, PreviewerState& state) {
  if (const MailAccount* chosen = ChosenAccount(instance, dialog, state)) ShowAccountLines(dialog, state, *chosen);
}

void OnListNotification(HWND dialog, DockletInstance& instance, const PreviewerState& state) {
  if (!ChosenAccount(instance, dialog, state)) return;
  std::string status = "selected: ";
  HWND list = GetDlgItem(dialog, IDC_PREVIEWER_MESSAGES);
  const LRESULT line = SendMessageA(list, LB_GETCURSEL, 0, 0);
  const LRESULT length = line >= 0 ? SendMessageA(list, LB_GETTEXTLEN, line, 0) : LB_ERR;
  if (length > 0) {
    std::string text(static_cast<std::size_t>(length) + 1, '\0');
    const LRESULT copied = SendMessageA(list, LB_GETTEXT, line, reinterpret_cast<LPARAM>(&text[0]));
    text.resize(copied > 0 ? static_cast<std::size_t>(copied) : 0);
    status += text;
  }
  SetStatus(dialog, status.c_str());
}

// The message the chosen line stands for, with copies of its account's fields for the worker; false
// when nothing is chosen (Get and Delete then do nothing). The line belongs to the account whose lines
// the list shows, wherever that account now stands among the others.
bool ChosenMessage(HWND dialog, DockletInstance& instance, const PreviewerState& state, MailActionRequest::Kind kind,
                   MailActionRequest& request) {
  const MailAccount* account = AccountWithId(instance, state.shownAccountId);
  if (!account) return false;
  const int32_t line = static_cast<int32_t>(SendDlgItemMessageA(dialog, IDC_PREVIEWER_MESSAGES, LB_GETCURSEL, 0, 0));
  if (line < 0 || line >= account->messageCount || !IndexInRange(line, state.shownLines.size())) return false;
  const MailLibrary& library = instance.mailLibrary;
  request.kind = kind;
  request.accountId = account->accountId;
  request.host = account->host;
  request.username = account->username;
  request.password = account->password;
  request.port = account->port;
  // A signed-in account's lines came from the login exports, which always name them.
  request.signedIn = account->SignedIn();
  request.byIdentity = request.signedIn || library.ByIdentity();
  request.id = state.shownIds[line];
  request.number = line + 1;
  request.linesWhenAsked = StoredLines(*account);
  request.getMail = library.getMail;
  request.deleteMail = library.deleteMail;
  request.getMailById = library.getMailById;
  request.deleteMailById = library.deleteMailById;
  if (request.signedIn) {
    request.password.clear();
    request.token = TokenLoginOf(*account);
    request.getMailAs = library.getMailAs;
    request.deleteMailAs = library.deleteMailAs;
  }
  return true;
}

const char* FailureText(MailActionRequest::Kind kind) {
  return kind == MailActionRequest::Kind::kGet ? "Could not get e-mail from server"
                                               : "Could not delete e-mail from server";
}
const char* FailureCaption(MailActionRequest::Kind kind) {
  return kind == MailActionRequest::Kind::kGet ? "Get message" : "Delete";
}

// Runs the request on its worker; the previewer goes on answering meanwhile, with Get, Delete and the
// account box disabled until the result is in (OnMailActionDone).
void StartMailAction(HWND dialog, DockletInstance& instance, PreviewerState& state, MailActionRequest request) {
  const MailActionRequest::Kind kind = request.kind;
  // Its provider refused the sign-in: neither it nor the server is asked until the account signs in again.
  const MailAccount* account = AccountWithId(instance, request.accountId);
  if (request.signedIn && account && account->signInNeeded) {
    if (ShowFailure(instance, dialog, FailureText(kind), FailureCaption(kind), kSignInNeededReason))
      SetStatus(dialog, "");
    return;
  }
  if (request.byIdentity && request.id.empty()) {
    if (ShowFailure(instance, dialog, FailureText(kind), FailureCaption(kind), kNoIdentityReason))
      SetStatus(dialog, "");
    return;
  }
  state.action = MailAction::Start(std::move(request), dialog, kMailActionDoneMessage);
  if (!state.action) {
    if (ShowFailure(instance, dialog, FailureText(kind), FailureCaption(kind), "")) SetStatus(dialog, "");
    return;
  }
  // The focus moving into the list rewrites the status line (LBN_SETFOCUS): the status goes after it.
  DisableActions(dialog, state);
  SetStatus(dialog, kind == MailActionRequest::Kind::kGet ? "receiving message from server..."
                                                          : "Trying to delete message from server...");
}

void OnGet(HWND dialog, DockletInstance& instance, PreviewerState& state) {
  // One action at a time: starting another would overwrite the pointer to the running one.
  if (state.action) return;
  MailActionRequest request;
  if (ChosenMessage(dialog, instance, state, MailActionRequest::Kind::kGet, request))
    StartMailAction(dialog, instance, state, std::move(request));
}

// The request is filled before the question is asked, so the answer applies to the line selected
// then, even if a check refills the list meanwhile. Afterwards `state` is compared by address
// only, as OnDestroy may have deleted it.
void OnDelete(HWND dialog, DockletInstance& instance, PreviewerState& state) {
  if (state.action) return;
  MailActionRequest request;
  if (!ChosenMessage(dialog, instance, state, MailActionRequest::Kind::kDelete, request)) return;
  bool alive = true;
  const int answer = RunMessageBox(instance, dialog, "Are you sure you want to delete this message from the server?",
                                   "Delete", MB_YESNO | MB_ICONQUESTION, alive);
  // The dialog itself may have gone while the question was open.
  if (!alive || answer != IDYES || PreviewerStateOf(dialog) != &state) return;
  StartMailAction(dialog, instance, state, std::move(request));
}

// Where the deleted message's line now stands in `lines`, or -1 when it is not there any more. By
// identity it is wherever its identity is; by number only as long as the lines are those the delete
// was asked on: a check that came in meanwhile has numbered the messages afresh (and has seen the
// deletion or not), so no line of its can be told to be the one deleted.
int DeletedLine(const MailActionRequest& request, const std::vector<std::string>& lines,
                const std::vector<std::string>& ids) {
  if (request.byIdentity) {
    for (std::size_t i = 0; i < lines.size() && i < ids.size(); ++i)
      if (ids[i] == request.id) return static_cast<int>(i);
    return -1;
  }
  return lines == request.linesWhenAsked && IndexInRange(request.number - 1, lines.size()) ? request.number - 1 : -1;
}

// A successful delete: the account loses that line and its identity (and one from its count), the
// list loses the line when it still shows it, and the icon, the label and the menu show the new total.
void ApplyDeletion(HWND dialog, DockletInstance& instance, PreviewerState& state, const MailActionRequest& request) {
  if (MailAccount* account = AccountWithId(instance, request.accountId)) {
    const std::vector<std::string> lines = StoredLines(*account);
    const int stored = DeletedLine(request, lines, account->messageIds);
    if (stored >= 0) {
      RemoveStoredLine(*account, static_cast<std::size_t>(stored));
      ShowChangedTotal(instance);
    }
  }
  if (state.shownAccountId == request.accountId) {
    const int shown = DeletedLine(request, state.shownLines, state.shownIds);
    if (shown >= 0) {
      SendDlgItemMessageA(dialog, IDC_PREVIEWER_MESSAGES, LB_DELETESTRING, shown, 0);
      state.shownLines.erase(state.shownLines.begin() + shown);
      state.shownIds.erase(state.shownIds.begin() + shown);
    }
  }
  SetDlgItemTextA(dialog, IDC_PREVIEWER_TEXT, "");
}

// A signed-in account's tokens after a Get or Delete, kept as a check's are: a rotated refresh token
// written to the settings file at once, a refused sign-in shown in the label at once.
void KeepActionTokens(DockletInstance& instance, const MailActionRequest& request, const MailActionResult& result) {
  MailAccount* account = AccountWithId(instance, request.accountId);
  if (!account) return;
  const bool neededBefore = account->signInNeeded;
  if (KeepTokenReturn(*account, request.token.account.refreshToken, result.token)) StoreSettingsNow(instance);
  if (account->signInNeeded != neededBefore) ShowChangedTotal(instance);
  SyncWatches(instance);  // a refreshed access token goes to the account's watch
}

void OnMailActionDone(HWND dialog, PreviewerState& state, WPARAM serial, LPARAM actionAddress) {
  MailAction* action = state.action;
  if (!action || reinterpret_cast<LPARAM>(action) != actionAddress || action->Serial() != serial) return;
  state.action = nullptr;
  EnableActionsAgain(dialog, state);
  DockletInstance* instance = dialog_instance::Of(dialog);
  const MailActionRequest& request = action->Request();
  const MailActionResult& result = action->Result();
  bool alive = instance != nullptr;
  if (instance && request.signedIn) KeepActionTokens(*instance, request, result);
  if (instance && result.outcome == MailActionResult::Outcome::kDone) {
    if (request.kind == MailActionRequest::Kind::kGet)
      SetDlgItemTextA(dialog, IDC_PREVIEWER_TEXT, result.text.c_str());
    else
      ApplyDeletion(dialog, *instance, state, request);
  } else if (instance) {
    const std::string reason = result.outcome == MailActionResult::Outcome::kGone ? kGoneReason : result.reason;
    alive = ShowFailure(*instance, dialog, FailureText(request.kind), FailureCaption(request.kind), reason);
  }
  action->Abandon();
  if (alive) SetStatus(dialog, "");
}

// Undoes OnInitDialog. When EndDialogsOf has already removed the instance property, the placement
// and `previewerWindow` are left alone, but the state is still released.
void OnDestroy(HWND dialog) {
  RestorePreviewProcedure(dialog);
  PreviewerState* state = PreviewerStateOf(dialog);
  if (DockletInstance* instance = dialog_instance::Of(dialog)) {
    StorePlacement(dialog, instance->settings);
    // A previewer opened later may be the one named now, and then it stays named. The earlier one
    // is named again only if its window still exists.
    if (instance->previewerWindow == dialog)
      instance->previewerWindow =
          state && state->previousPreviewer && IsWindow(state->previousPreviewer) ? state->previousPreviewer : nullptr;
    RemovePropA(dialog, kInstanceProperty);
  }
  if (!state) return;
  if (state->action) state->action->Abandon();  // its late result is dropped
  // Zeroed before the delete, so a later message gets null from PreviewerStateOf instead of a
  // dangling pointer.
  SetWindowLongPtrA(dialog, DWLP_USER, 0);
  delete state;
}

}  // namespace

bool ShowPreviewer(DockletInstance& instance) {
  // The instance's address arrives as the lParam of WM_INITDIALOG.
  return RunModalDialog(instance, IDD_PREVIEWER, &PreviewerDialogProc, reinterpret_cast<LPARAM>(&instance));
}

INT_PTR CALLBACK PreviewerDialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    OnInitDialog(window, *reinterpret_cast<DockletInstance*>(lParam));
    return FALSE;  // no initial keyboard focus
  }
  if (message == WM_SIZE) {
    LayOut(window, LOWORD(lParam), HIWORD(lParam));
    return FALSE;
  }
  if (message == WM_CLOSE) {
    EndDialog(window, 0);
    return TRUE;
  }
  if (message == WM_DESTROY) {
    OnDestroy(window);
    return FALSE;
  }
  PreviewerState* state = PreviewerStateOf(window);
  if (!state) return FALSE;
  if (message == kMailActionDoneMessage) {
    OnMailActionDone(window, *state, wParam, lParam);
    return TRUE;
  }
  DockletInstance* instance = dialog_instance::Of(window);
  if (message != WM_COMMAND || !instance) return FALSE;  // without an instance (destroyed) nothing acts
  switch (LOWORD(wParam)) {
    case IDC_PREVIEWER_ACCOUNTS:
      if (HIWORD(wParam) == CBN_SELENDOK) OnAccountChosen(window, *instance, *state);
      return TRUE;
    case IDC_PREVIEWER_MESSAGES:
      OnListNotification(window, *instance, *state);
      return FALSE;
    case IDC_PREVIEWER_GET:
      OnGet(window, *instance, *state);
      return TRUE;
    case IDC_PREVIEWER_DELETE:
      OnDelete(window, *instance, *state);
      return TRUE;
    default:
      return FALSE;  // Enter (IDOK) and Esc (IDCANCEL) leave the previewer open
  }
}
