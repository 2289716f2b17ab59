// What the user does between checks, through the real previewer and menu, driven from a second thread
// (tests/support/dialog_driver.h, menu_driver.h) while the dock's thread runs their modal loops.
#pragma once
#include <string>
#include <vector>

#include "instance.h"
#include "soak_accounts.h"
#include "soak_errors.h"
#include "stand_in_dock.h"

namespace soak {

struct PreviewerPlan {
  std::size_t account = 0;  // a Dovecot account, chosen in the account box by its position
  std::size_t pick = 0;     // which of its lines to read (modulo their number); the next one is deleted
  bool deleteOne = false;
  bool answerNoFirst = false;   // the first question about the deletion is answered No, the second Yes
  bool checkWhileOpen = false;  // the dock's check timer, through the previewer's loop
  int refreshAnswer = 0;        // IDYES or IDNO, when that check asks whether to refresh
};

struct PreviewerOutcome {
  bool opened = false;
  bool checked = false;  // the check asked for ran to its end
  bool askedToRefresh = false;
  std::string deletedSubject;  // the message deleted on purpose, or ""
  bool stuck = false;          // something did not end in time: the run stops
};

// Opens the previewer with a left click on the docklet and carries out the plan; reports each
// deviation from what a user would see as an error.
PreviewerOutcome RunPreviewerSession(dockhost::DockletSlot& slot, DockletInstance& instance,
                                     const std::vector<SoakAccount>& accounts, const PreviewerPlan& plan,
                                     SoakErrors& errors);

enum class MenuPlan {
  kBrowseLines,  // open "New e-mails" and an account's lines, then dismiss the menu
  kCheckNow,     // choose "Check for new e-mails now"
};

// Opens the context menu with a right click and carries out the plan; false when the menu could not be
// driven (the error is reported).
bool RunMenuSession(dockhost::DockletSlot& slot, const std::string& accountName, MenuPlan plan, SoakErrors& errors);

}  // namespace soak
