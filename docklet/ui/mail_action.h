// One Get or Delete of the previewer, on a worker thread of its own, so that a slow server never holds
// up the dock: the worker gets copies of the account's fields, calls the mail library and posts the
// result to the previewer, which applies it on the user-interface thread. The previewer may close, and
// the docklet be destroyed and unloaded, while the worker still waits for the server: the worker pins
// the docklet module and the mail library, and a result nobody takes any more is dropped.
#pragma once
#include <windows.h>

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "library_bindings.h"
#include "token_login.h"
#include "win_resources.h"

struct MailActionRequest {
  enum class Kind { kGet, kDelete };
  Kind kind = Kind::kGet;
  uint32_t accountId = 0;
  std::string host;
  std::string username;
  std::string password;
  int32_t port = 0;
  // The message: by identity when the library offers it (`id`), else by number (from 1).
  bool byIdentity = false;
  std::string id;
  int number = 0;
  // The account's stored lines when the user asked: a result by number applies to them only.
  std::vector<std::string> linesWhenAsked;
  // The entry points, copied from the instance's binding (any may be null).
  mail_library_api::GetMailFn getMail = nullptr;
  mail_library_api::DeleteMailFn deleteMail = nullptr;
  mail_library_api::GetMailByIdFn getMailById = nullptr;
  mail_library_api::DeleteMailByIdFn deleteMailById = nullptr;
  // A signed-in account acts by identity through the login exports, with an access token from its
  // provider (fetched on the worker's thread), never with the password.
  bool signedIn = false;
  TokenLogin token;
  mail_library_api::GetMailAsFn getMailAs = nullptr;
  mail_library_api::DeleteMailAsFn deleteMailAs = nullptr;
};

struct MailActionResult {
  enum class Outcome { kDone, kGone, kFailed };
  Outcome outcome = Outcome::kFailed;
  std::string text;    // Get: the message text
  std::string reason;  // on failure: the library's reason line, when it gave one
  TokenReturn token;   // a signed-in account's tokens afterwards (KeepTokenReturn)
};

class MailAction {
 public:
  // Starts the worker; it posts `message` (wParam: Serial(), lParam: the action) to `window` when it has
  // a result. Null when the thread can't be started (the caller then reports a failure).
  static MailAction* Start(MailActionRequest request, HWND window, UINT message);

  // User-interface thread, after the posted message arrived: what happened.
  const MailActionRequest& Request() const { return request_; }
  const MailActionResult& Result() const { return result_; }
  // Tells this action's message from a late one of an earlier action at the same address.
  WPARAM Serial() const { return serial_; }
  // User-interface thread, once: the previewer is done with the action (its result taken, or the
  // previewer closing). The worker posts nothing afterwards; the last one out deletes the action.
  void Abandon();

 private:
  MailAction(MailActionRequest request, HWND window, UINT message);
  ~MailAction();
  static DWORD WINAPI Run(void* parameter);
  void Perform();
  int PerformSignedIn(std::vector<char>& text);
  void Release();

  MailActionRequest request_;
  MailActionResult result_;  // written by the worker before it posts, read by the previewer after
  const WPARAM serial_;
  const HWND window_;
  const UINT message_;
  std::atomic<bool> abandoned_{false};
  std::atomic<int> references_{2};
  // The worker's own references: the docklet module is released by FreeLibraryAndExitThread.
  win::UniqueModule pinnedDocklet_;
  win::UniqueModule pinnedMailLibrary_;
};
