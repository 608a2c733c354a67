// Resource and control ids of Portage's dialogs and strings (the setup program and the templates share them).
#pragma once

// Dialogs.
#define IDD_SELECT 7000
#define IDD_INFO 7001
#define IDD_DESTINATION 7002
#define IDD_MESSAGE 7003
#define IDD_SEARCHING 101

// Controls.
#define IDC_NEXT 1
#define IDC_CANCEL_SETUP 9
#define IDC_BACK 12
#define IDC_LARKSPUR 7000
#define IDC_BRASSICA 7001
#define IDC_QUILLON 7002
#define IDC_FERNLOW 7003
#define IDC_SUMMARY 1000
#define IDC_FOLDER_LIST 1001
#define IDC_MESSAGE_TEXT 1003
#define IDC_ADD_FOLDER 1004
#define IDC_SEARCH_TEXT 1005

// Strings.
#define IDS_INSTALLATION 2
#define IDS_SUMMARY_HEAD 3
#define IDS_SUMMARY_RULE 4
#define IDS_SUMMARY_NEXT 6
#define IDS_SUMMARY_BACK 7
#define IDS_NO_FOLDER 8
#define IDS_SEARCHING 9
#define IDS_CANCEL_CAPTION 10
#define IDS_CANCEL_QUESTION 11
