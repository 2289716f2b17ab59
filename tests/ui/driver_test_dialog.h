// The driver test's own dialog (driver_test_dialog.rc).
#pragma once
#define IDD_DRIVER_TEST 1
#define IDC_NAME 100
#define IDC_LINES 101
#define IDC_CHOICES 102
#define IDC_ASK 103
#define IDC_OFF 104
