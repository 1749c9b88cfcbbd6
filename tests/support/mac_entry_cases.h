#pragma once

#include "assign/mac_address.h"

#include <array>
#include <ostream>

// The MAC addresses as people write them, and what every front end makes of them: quillon-cli's
// argument, a batch list's first field and the window's fields (pasted or typed) all take the
// same forms and refuse the same addresses. The window's fields hold hex digits only, so of the
// texts that are no MAC address at all only the other two see them.
struct MacEntryCase {
    const char* name;
    const char* written;
    const char* normal; // the upper-case hyphen form; empty when refused
    MacRefusal refusal;
};

inline void PrintTo(const MacEntryCase& c, std::ostream* os) {
    *os << c.name << " \"" << c.written << '"';
}

inline constexpr std::array kMacEntryCases{
    MacEntryCase{"Hyphens", "0A-1B-2C-3D-4E-5F", "0A-1B-2C-3D-4E-5F", MacRefusal::None},
    MacEntryCase{"ColonsLowerCase", "02:51:00:00:00:01", "02-51-00-00-00-01", MacRefusal::None},
    MacEntryCase{"MixedCase", "0a-1B-2c-3D-4e-5F", "0A-1B-2C-3D-4E-5F", MacRefusal::None},
    MacEntryCase{"CiscoDots", "001a.2b3c.4d5e", "00-1A-2B-3C-4D-5E", MacRefusal::None},
    MacEntryCase{"BareDigits", "001a2b3c4d5e", "00-1A-2B-3C-4D-5E", MacRefusal::None},
    MacEntryCase{"BareDigitsUpperCase", "AABBCCDDEEFE", "AA-BB-CC-DD-EE-FE", MacRefusal::None},
    MacEntryCase{"LocallyAdministered", "fe:ff:ff:ff:ff:ff", "FE-FF-FF-FF-FF-FF", MacRefusal::None},
    MacEntryCase{"Broadcast", "FF-FF-FF-FF-FF-FF", "", MacRefusal::Broadcast},
    MacEntryCase{"BroadcastBare", "ffffffffffff", "", MacRefusal::Broadcast},
    MacEntryCase{"IPv4Multicast", "01:00:5e:00:00:fb", "", MacRefusal::Multicast},
    MacEntryCase{"IPv6Multicast", "3333.0000.0001", "", MacRefusal::Multicast},
    MacEntryCase{"LowestBitOnly", "0B-1B-2C-3D-4E-5F", "", MacRefusal::Multicast},
    MacEntryCase{"Zero", "00-00-00-00-00-00", "", MacRefusal::Zero},
    MacEntryCase{"ZeroBare", "000000000000", "", MacRefusal::Zero},
    MacEntryCase{"MixedSeparators", "0A-1B:2C-3D-4E-5F", "", MacRefusal::NotAMac},
    MacEntryCase{"OneDigitGroup", "A-1B-2C-3D-4E-5F", "", MacRefusal::NotAMac},
    MacEntryCase{"FiveGroups", "0A-1B-2C-3D-4E", "", MacRefusal::NotAMac},
    MacEntryCase{"SevenGroups", "0A-1B-2C-3D-4E-5F-60", "", MacRefusal::NotAMac},
    MacEntryCase{"NonHex", "0A-1B-2C-3D-4E-5G", "", MacRefusal::NotAMac},
    MacEntryCase{"DotsBetweenPairs", "0A.1B.2C.3D.4E.5F", "", MacRefusal::NotAMac},
    MacEntryCase{"ElevenDigits", "001a2b3c4d5", "", MacRefusal::NotAMac},
    MacEntryCase{"ThirteenDigits", "001a2b3c4d5e6", "", MacRefusal::NotAMac},
    MacEntryCase{"DotsInWrongPlaces", "001a2.b3c4.d5e", "", MacRefusal::NotAMac},
    MacEntryCase{"BlankInside", "0A-1B-2C 3D-4E-5F", "", MacRefusal::NotAMac},
    MacEntryCase{"Quote", "0A-1B-2C-3D-4E-5F'", "", MacRefusal::NotAMac},
};
