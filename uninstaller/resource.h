// Resource ids of Uninstall.
#pragma once

// Program name entries of the string table.
#define IDS_APP_NAME            3
#define IDS_APP_NAME_SHORT      4

// English texts; the Chinese twins stand 100 lower (104..118).
#define IDS_CAPTION             204
// LoadText reads this from string block 204 / 16 + 1 = 13, entry 204 % 16 = 12.
#define IDS_ERROR               205
#define IDS_WARNING             206
#define IDS_QUESTION            207
#define IDS_NOTICE              208
#define IDS_CONFIRM             209
#define IDS_PRODUCT_RUNNING     210
// The worker's report shows this when any file still refused deletion after the access take-over.
#define IDS_LEFTOVER            211
#define IDS_FAILED              212
#define IDS_SUCCESS             213
#define IDS_BTN_UNINSTALL       214
#define IDS_BTN_EXIT            215
#define IDS_HEADER_TITLE        216
#define IDS_HEADER_SUBTITLE     217
#define IDS_VIRTUAL_ENV         218
// Subtracting this gives a twin: IDS_SUCCESS 213 becomes 113.
#define IDS_ZH_OFFSET           100

// A menu and an accelerator table are different resource types, so sharing 4 does not collide.
#define IDR_MENU                4
#define IDR_ACCEL               4
#define IDD_ABOUTBOX            103
#define IDI_UNINSTALL_BIG       107
#define IDI_UNINSTALL_SMALL     108
#define IDD_UNINSTALL           129
#define IDB_BANNER_ZH           130
#define IDB_LOGO                131
#define IDB_BANNER              132

#define IDC_PROGRESS            1000
// The worker writes the IDS_SUCCESS text here only when nothing was left over.
#define IDC_STATUS              1001
#define IDC_BANNER              1003
#define IDC_TITLE               1004
#define IDC_SUBTITLE            1005

#define IDM_ABOUT               40001
#define IDM_EXIT                40002
