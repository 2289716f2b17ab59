// The context menu's commands: their ids, and what each one does once the menu has gone.
#pragma once
#include <windows.h>

struct DockletInstance;

enum MenuCommand : UINT {
  kCommandAccounts = 1,
  kCommandCheckNow = 2,
  kCommandBehaviour = 3,
  kCommandImages = 4,
  kCommandPreviewer = 5,
  kCommandAbout = 6,
  kCommandLabel = 7,
  kCommandSmtp = 8,
  kCommandBlacklist = 9,
  kFirstMessageLineCommand = 30,  // the message lines, one id each, counting up
};

// Carries out the command the menu returned (0 when it was dismissed). Returns false when the instance
// was destroyed meanwhile (while a dialog of the command was open).
bool RunMenuCommand(DockletInstance& instance, UINT command);
