// Resource numbers of the Windows programs, for the resource scripts. C++ code names the same
// numbers through ui/dialog_ids.h and ui/string_table.h; the resource test reads them back
// from the built program and compares.
#pragma once

#define IDD_ABOUTBOX 100
#define IDD_ASSIGN_DIALOG 102
#define IDD_DEVICES 104
#define IDD_BATCH 106
#define IDR_MAINFRAME 128

#define IDS_ABOUTBOX 101
#define IDS_SOCKETS_INIT_FAILED 103
#define IDS_CANT_RUN_ROUTE 110
#define IDS_CANT_RUN_ARP 111
#define IDS_INVALID_MAC 116
#define IDS_CONFIRM_EXIT 117

#define IDC_IPADDRESS 1001
#define IDC_SET 1002
#define IDC_STATUS_LIST 1007
#define IDC_CLOSE 1010
#define IDC_PROMPT 1015
#define IDC_OCTET1 1016
#define IDC_CLEAR_AFTER_SET 1017
#define IDC_OCTET2 1018
#define IDC_OCTET3 1019
#define IDC_OCTET4 1020
#define IDC_OCTET5 1021
#define IDC_OCTET6 1022
#define IDC_HELP_PAGE 1023
#define IDC_REGISTER_PAGE 1024
#define IDC_DEVICE_FILTER 1030
#define IDC_DEVICE_LIST 1031
#define IDC_DEVICE_STATE 1032
#define IDC_DEVICE_REFRESH 1033
#define IDC_DEVICE_USE 1034
#define IDC_DEVICE_CLOSE 1035
#define IDC_DEVICE_SET_SELECTED 1036
#define IDC_BATCH_FIRST 1040
#define IDC_BATCH_IMPORT 1041
#define IDC_BATCH_LIST 1042
#define IDC_BATCH_STATE 1043
#define IDC_BATCH_SET_ALL 1044
#define IDC_BATCH_STOP 1045
#define IDC_BATCH_EXPORT 1046
#define IDC_BATCH_CLOSE 1047

#ifndef IDC_STATIC
#define IDC_STATIC (-1)
#endif
