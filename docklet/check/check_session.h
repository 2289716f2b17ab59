// One running check on Windows: the worker thread around a CheckExchange.
//
// The worker only talks to the mail library (and, for signed-in accounts, their providers), on copies
// of the accounts' host, user name, password or tokens, and port. After each answer it wakes the user-interface thread
// through the instance's notify window; everything that reads or changes the instance happens there (check_cycle.cpp).
// The worker pins the docklet module and the mail library while it runs, so the dock may unload both at destruction
// without waiting for a server that does not answer.
#pragma once
#include <windows.h>

#include <functional>

#include "check_exchange.h"
#include "check_worker.h"
#include "mail_library_api.h"
#include "win_resources.h"

class CheckSession : public CheckExchange {
 public:
  // Starts the worker over `queries`; it posts `notifyMessage` (lParam: the session) to `notifyWindow`
  // after each answer and once more when it has finished. Null when the thread can't be created.
  // With `checkMailIds` (may be null) each answer also carries the lines' identities. When a post fails
  // the worker asks no further account and finishes; without a window it posts nothing. Either way the
  // user-interface thread finds the answers on its sound watch tick.
  // A signed-in account is checked with `checkMailAs` (may be null: it then fails) and an access token
  // from its provider, fetched on the worker's thread.
  static CheckSession* Start(std::vector<AccountQuery> queries, mail_library_api::CheckMailFn checkMail,
                             mail_library_api::CheckMailIdsFn checkMailIds, mail_library_api::CheckMailAsFn checkMailAs,
                             HWND notifyWindow, UINT notifyMessage);

  // User-interface thread: the instance lets go (the check finished, or the instance is destroyed
  // while the worker may still wait for a server). The worker posts nothing more and ends after its
  // current call.
  void Abandon();

  // The user-interface thread's alone: the accounts that got an answer, and whether the last answer is
  // in and the check is being concluded.
  std::vector<uint32_t> answeredAccounts;
  bool concluding = false;

 private:
  CheckSession(std::vector<AccountQuery> queries, mail_library_api::CheckMailFn checkMail,
               mail_library_api::CheckMailIdsFn checkMailIds, mail_library_api::CheckMailAsFn checkMailAs,
               HWND notifyWindow, UINT notifyMessage);
  static DWORD WINAPI Run(void* parameter);
  void CheckAll();
  int32_t CheckSignedIn(const AccountQuery& query, signin::TokenSource& source, const std::function<long long()>& now,
                        char* lines, int32_t linesSize, char* ids, int32_t idsSize, TokenReturn& token) const;
  bool Notify();

  const mail_library_api::CheckMailFn checkMail_;
  const mail_library_api::CheckMailIdsFn checkMailIds_;
  const mail_library_api::CheckMailAsFn checkMailAs_;
  const HWND notifyWindow_;
  const UINT notifyMessage_;
  win::UniqueHandle thread_;
  // The worker's own references: the docklet module is released by FreeLibraryAndExitThread.
  win::UniqueModule pinnedDocklet_;
  win::UniqueModule pinnedMailLibrary_;
};
