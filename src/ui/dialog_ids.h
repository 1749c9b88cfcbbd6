#pragma once

#include <array>

// Numbers of the main dialog's controls and of the About command. The toolkit layers and the
// dialog's behaviour name controls by these numbers.
enum ControlId : int {
    IDC_IPADDRESS = 1001,
    IDC_SET = 1002,
    IDC_STATUS_LIST = 1007,
    IDC_CLOSE = 1010,
    IDC_OCTET1 = 1016,
    IDC_CLEAR_AFTER_SET = 1017,
    IDC_OCTET2 = 1018,
    IDC_OCTET3 = 1019,
    IDC_OCTET4 = 1020,
    IDC_OCTET5 = 1021,
    IDC_OCTET6 = 1022,
    IDC_HELP_PAGE = 1023,
    IDC_REGISTER_PAGE = 1024,
};

// The six hardware-address fields, left to right.
inline constexpr int kOctetFieldCount = 6;
inline constexpr std::array<int, kOctetFieldCount> kOctetFieldIds{
    IDC_OCTET1, IDC_OCTET2, IDC_OCTET3, IDC_OCTET4, IDC_OCTET5, IDC_OCTET6};

// What the main dialog's modal run returns when the user has confirmed leaving. The value is
// the one Windows gives its OK result, under a name that is not one of its macros.
inline constexpr int kDialogOk = 1;

// The About entry of the system menu. The low four bits of a system command are the system's
// own, so a command matches when its id with them cleared equals this one.
inline constexpr unsigned IDM_ABOUTBOX = 0x0010;
inline constexpr unsigned kSysCommandMask = 0xFFF0;
// The entry that opens the device window, before About.
inline constexpr unsigned IDM_FINDDEVICES = 0x0020;
