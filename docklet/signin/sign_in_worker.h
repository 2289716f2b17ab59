// One sign-in of the accounts dialog on a worker thread of its own, so that the dialog stays
// responsive while the user is in the browser: the worker runs the sign-in (sign_in_flow.h) and posts
// the result to the dialog, which alone changes the account. Closing the dialog cancels it (the
// listener closes within a moment); the docklet may be unloaded meanwhile, so the worker pins the
// docklet module and leaves through FreeLibraryAndExitThread, and a result nobody takes is dropped.
#pragma once
#include <windows.h>

#include <atomic>

#include "deadline.h"
#include "sign_in_account.h"
#include "sign_in_flow.h"
#include "win_resources.h"

namespace signin {

class SignInWorker {
 public:
  // Starts the worker; it posts `message` (wParam: Serial(), lParam: the worker) to `window` once the
  // sign-in ended, unless abandoned first. Null when the thread can't be started.
  static SignInWorker* Start(SignInAccount account, HWND window, UINT message,
                             DWORD waitMilliseconds = kSignInMilliseconds);

  // User-interface thread, after the posted message arrived.
  const SignInAccount& Account() const { return account_; }
  const SignInResult& Result() const { return result_; }
  WPARAM Serial() const { return serial_; }
  // Ends the wait for the browser; the result (kCancelled) is still posted unless abandoned.
  void Cancel();
  // User-interface thread, once: the dialog is done with the worker (its result taken, or the dialog
  // closing, which also cancels). The last one out deletes the worker.
  void Abandon();

 private:
  SignInWorker(SignInAccount account, HWND window, UINT message, DWORD waitMilliseconds);
  ~SignInWorker() = default;
  static DWORD WINAPI Run(void* parameter);
  void Release();

  SignInAccount account_;
  SignInResult result_;  // written by the worker before it posts, read by the dialog after
  const WPARAM serial_;
  const HWND window_;
  const UINT message_;
  const DWORD waitMilliseconds_;
  win::UniqueHandle cancel_;
  std::atomic<bool> abandoned_{false};
  std::atomic<int> references_{2};
  win::UniqueModule pinnedDocklet_;
};

}  // namespace signin
