// Identifiers shared by the resource script and the code.
#pragma once

#define IDD_ABOUTBOX 100
#define IDS_ABOUTBOX 101
#define IDD_TESSALINE_DIALOG 102
#define IDR_MAINFRAME 128

#define IDC_COPY_BROWSE_FROM 1001
#define IDC_COPY_FROM 1002
#define IDC_COPY_TO 1003
#define IDC_COPY_BROWSE_TO 1004
#define IDC_COPY 1005
#define IDC_SPLIT_SIZE 1006
#define IDC_LOG 1007
#define IDC_SPLIT_FROM 1011
#define IDC_SPLIT_BROWSE_FROM 1012
#define IDC_SPLIT_TO 1013
#define IDC_SPLIT_BROWSE_TO 1014
#define IDC_SPLIT 1015
#define IDC_COPY_CLEAN 1016
#define IDC_SPLIT_CLEAN 1017

// System-menu item; identifiers 16 to 31 all open the About box.
#define IDM_ABOUTBOX 0x0010
