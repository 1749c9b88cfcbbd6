#pragma once

// Numbers of the resources the Windows window loads: the two dialog templates and the
// application icon, as quillon.rc gives them. (resource.h holds them for the resource
// compiler; C++ code takes them from here, beside the controls' ids of ui/dialog_ids.h.)
inline constexpr int kAboutBoxTemplate = 100;
inline constexpr int kMainDialogTemplate = 102;
inline constexpr int kApplicationIcon = 128;
