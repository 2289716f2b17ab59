// The Open dialog for a path held in an edit field.
#pragma once
#include <windows.h>

// Opens the file chooser owned by `dialog` with `filter` (pairs of description and pattern, ending in
// an empty one) and the field's text as the initial file name; a chosen path goes into the field. The
// chooser does not insist that a typed name exists. Returns true when a file was chosen.
bool ChooseFileIntoField(HWND dialog, HINSTANCE module, int fieldId, const char* filter);
