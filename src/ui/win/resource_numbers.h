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
