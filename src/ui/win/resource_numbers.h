#pragma once

// Numbers of the resources the Windows window loads: the dialog templates and the
// application icon, as quillon.rc gives them. (resource.h holds them for the resource
// compiler; C++ code takes them from here, beside the controls' ids of ui/dialog_ids.h.)
inline constexpr int kAboutBoxTemplate = 100;
inline constexpr int kMainDialogTemplate = 102;
inline constexpr int kApplicationIcon = 128;

// The device window's template and controls.
inline constexpr int IDD_DEVICES = 104;
inline constexpr int IDC_DEVICE_FILTER = 1030;
inline constexpr int IDC_DEVICE_LIST = 1031;
inline constexpr int IDC_DEVICE_STATE = 1032;
inline constexpr int IDC_DEVICE_REFRESH = 1033;
inline constexpr int IDC_DEVICE_USE = 1034;
inline constexpr int IDC_DEVICE_CLOSE = 1035;
inline constexpr int IDC_DEVICE_SET_SELECTED = 1036;

// The batch window's template and controls.
inline constexpr int IDD_BATCH = 106;
inline constexpr int IDC_BATCH_FIRST = 1040;
inline constexpr int IDC_BATCH_IMPORT = 1041;
inline constexpr int IDC_BATCH_LIST = 1042;
inline constexpr int IDC_BATCH_STATE = 1043;
inline constexpr int IDC_BATCH_SET_ALL = 1044;
inline constexpr int IDC_BATCH_STOP = 1045;
inline constexpr int IDC_BATCH_EXPORT = 1046;
inline constexpr int IDC_BATCH_CLOSE = 1047;
