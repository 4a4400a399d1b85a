// Resource ids of QuarnRepairTool.
#pragma once

// Its low four bits are zero and it is below 0xF000, so it survives the system-command mask in
// OnSysCommand.
#define IDM_ABOUTBOX            0x0010
#define IDD_ABOUTBOX            100
#define IDS_ABOUTBOX            101
#define IDD_REPAIRTOOL_DIALOG   102
#define IDR_MAINFRAME           128
#define IDC_STATIC_WARNING      1000
#define IDC_RADIO_INSTALLED     1001
#define IDC_RADIO_LASTUSED      1002
#define IDC_RADIO_STARTUP       1003
#define IDC_RADIO_EXIT          1004
#define IDC_STATIC_STATUS       1331

#ifndef IDC_STATIC
#define IDC_STATIC              (-1)
#endif
