// Numbers of the docklet module's resources: dialog templates, their controls and the About bitmap.
// Included by the resource scripts (windres) and by the code, so each number is written once.
#pragma once

// Dialog templates and bitmaps.
#define IDD_ACCOUNTS 101
#define IDD_BEHAVIOUR 102
#define IDD_IMAGES 103
#define IDD_PREVIEWER 104
#define IDD_ABOUT 106
#define IDB_ABOUT 107
#define IDD_LABEL 109
#define IDD_SMTP 111
#define IDD_BLACKLIST 112

// The e-mail previewer (previewer.rc).
#define IDC_PREVIEWER_DELETE 1003
#define IDC_PREVIEWER_GET 1004
#define IDC_PREVIEWER_TEXT 1024
#define IDC_PREVIEWER_ACCOUNTS 1025
#define IDC_PREVIEWER_MESSAGES 1026
#define IDC_PREVIEWER_STATUS 1027
#define IDC_PREVIEWER_TEXT_LABEL 1039

// The configuration dialogs (config_dialogs.rc) add their controls here.
