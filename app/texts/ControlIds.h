#ifndef BOOTWELL_CONTROL_IDS_H
#define BOOTWELL_CONTROL_IDS_H

/* The dialogs' resource and control ids. Plain macros, since the Windows
   resource script includes this file as well as the code. */

#define IDD_ABOUT 100
#define IDD_SETUP 102
#define IDI_APP 128
#define IDB_ABOUT 129
#define IDB_SETUP 134

/* The main dialog. IDOK (1) is Setup, IDCANCEL (2) is Close. */
#define IDC_MAILBOX_NAME 1000
#define IDC_DOMAIN_NAME 1001
#define IDC_PASSWORD 1003
#define IDC_CONFIRM_PASSWORD 1004
#define IDC_CLOSE_OPEN_RELAY 1005
#define IDC_RESULT 1007
#define IDC_MAILBOX_LABEL 1008
#define IDC_PASSWORD_LABEL 1009
#define IDC_CONFIRM_LABEL 1010
#define IDC_RESULT_LABEL 1011

/* The About box. IDOK (1) is OK. */
#define IDC_VERSION 1012
#define IDC_COPYRIGHT 1013

/* The About item of the main dialog's system menu; Windows keeps the low
   four bits of system commands for itself. */
#define IDM_ABOUT 0x10

#endif
