// One running check: the worker thread and what it shares with the user-interface thread.
//
// The worker only talks to the mail library, on copies of the accounts' host, user name, password
// and port. Each answer is queued here and the user-interface thread is woken through the instance's
// notify window; everything that reads or changes the instance happens there (check_cycle.cpp).
// The session is reference counted: the instance and the worker each hold one reference, so either
// may leave first. The worker pins the docklet module and the mail library while it runs, so the dock
// may unload both at destruction without waiting for a server that does not answer.
#pragma once
#include <windows.h>

#include <string>
#include <vector>

#include "mail_library_api.h"

struct AccountQuery {
  uint32_t accountId;
  std::string host;
  std::string username;
  std::string password;
  int32_t port;
};

struct AccountAnswer {
  uint32_t accountId;
  int32_t result;
  std::vector<char> lines;
};

class CheckSession {
 public:
  // Starts the worker over `queries`; it posts `notifyMessage` to `notifyWindow` after each answer
  // and once more when it has finished. Null when the thread can't be created.
  static CheckSession* Start(std::vector<AccountQuery> queries, mail_library_api::CheckMailFn checkMail,
                             HWND notifyWindow, UINT notifyMessage);

  // User-interface thread: the answers that arrived since the last call; `finished` tells whether the
  // worker is done (all answers then taken).
  std::vector<AccountAnswer> TakeAnswers(bool& finished);
  // User-interface thread: the instance lets go (check finished, or the instance is destroyed while
  // the worker may still be waiting for a server). Closes the thread handle and drops the instance's
  // reference; the worker, if still running, posts nothing more and ends after its current call.
  void Abandon();

  // What the worker was asked; fixed for the session's life, so any thread may read it.
  const std::vector<AccountQuery>& Queries() const { return queries_; }

  // Names of the accounts that could not be checked, kept by the user-interface thread only.
  std::vector<std::string> failedAccounts;

 private:
  CheckSession(std::vector<AccountQuery> queries, mail_library_api::CheckMailFn checkMail, HWND notifyWindow,
               UINT notifyMessage);
  ~CheckSession();
  static DWORD WINAPI Run(void* parameter);
  void CheckAll();
  void Notify();
  void ReleaseReference();

  std::vector<AccountQuery> queries_;
  const mail_library_api::CheckMailFn checkMail_;
  const HWND notifyWindow_;
  const UINT notifyMessage_;
  HANDLE thread_ = nullptr;
  HMODULE pinnedDocklet_ = nullptr;
  HMODULE pinnedMailLibrary_ = nullptr;
  volatile LONG references_ = 2;
  volatile LONG abandoned_ = 0;
  CRITICAL_SECTION lock_;
  std::vector<AccountAnswer> answers_;
  bool finished_ = false;
};
