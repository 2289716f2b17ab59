#include "file_chooser.h"

#include <commdlg.h>

#include "settings.h"

bool ChooseFileIntoField(HWND dialog, HINSTANCE module, int fieldId, const char* filter) {
  char path[kPathSize] = {};
  GetWindowTextA(GetDlgItem(dialog, fieldId), path, sizeof path);
  OPENFILENAMEA chooser{};
  // The structure as the oldest systems know it (76 bytes), with no flags, title or initial folder.
  chooser.lStructSize = OPENFILENAME_SIZE_VERSION_400A;
  chooser.hwndOwner = dialog;
  chooser.hInstance = module;
  chooser.lpstrFilter = filter;
  chooser.lpstrFile = path;
  chooser.nMaxFile = sizeof path;
  if (!GetOpenFileNameA(&chooser)) return false;
  SetDlgItemTextA(dialog, fieldId, path);
  return true;
}
