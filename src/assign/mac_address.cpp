/*
 * Turns written MAC addresses into values and back, with three degrees of strictness. IsValidMac
 * takes only the upper-case hyphen form, ReadMacEntry takes four written forms in either case and
 * normalises them, and PastedMacDigits merely collects digits. The first two reduce the text to
 * twelve upper-case digits, have AddressOf turn these into octets and let Meaning refuse whatever
 * does not name a single device, so both apply the same rule.
 */
#include "assign/mac_address.h"

#include "net/address_text.h"

#include <initializer_list>
#include <utility>

namespace {

constexpr std::string_view kHexDigits = "0123456789ABCDEF";
constexpr std::size_t kMacTextLength = 17;
constexpr int kGroupCount = 6;
constexpr std::size_t kMacDigits = 12;

// Lower case fails here because kHexDigits holds capitals only. The size test comes first so that
// both indexes exist.
bool IsGoodGroup(std::string_view group) {
    return group.size() == 2 && kHexDigits.find(group[0]) != std::string_view::npos &&
           kHexDigits.find(group[1]) != std::string_view::npos;
}

// The digit upper-cased, or 0 when `c` is no hexadecimal digit.
char UpperHexDigit(char c) {
    if (c >= 'a' && c <= 'f') {
        c = static_cast<char>(c - 'a' + 'A');
    }
    return kHexDigits.find(c) != std::string_view::npos ? c : '\0';
}

// A line break is not in this set, so a paste that contains one is refused as a whole.
bool IsSeparator(char c) {
    return c == '-' || c == ':' || c == '.' || c == ' ' || c == '\t';
}

// The twelve digits of `text` when it is `groups` groups of `width` hex digits joined by
// `separator` (none: no separator at all), else nothing.
std::optional<std::string> GroupedDigits(std::string_view text, std::size_t width, char separator) {
    // Width 4 gives 3 groups and 2 joints, so 14 characters; width 12 gives one group and no
    // joint.
    const std::size_t groups = kMacDigits / width;
    const std::size_t joints = separator == '\0' ? 0 : groups - 1;
    if (text.size() != kMacDigits + joints) {
        return std::nullopt;
    }
    std::string digits;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Groups and joints repeat every width + 1 characters: for width 2 the joints fall at 2,
        // 5, 8, 11 and 14, for width 4 at 4 and 9.
        const bool joint = separator != '\0' && i % (width + 1) == width;
        if (joint) {
            if (text[i] != separator) {
                return std::nullopt;
            }
        } else if (const char digit = UpperHexDigit(text[i]); digit != '\0') {
            digits += digit;
        } else {
            return std::nullopt;
        }
    }
    return digits;
}

// Each try allows one separator throughout, so a text mixing "-" and ":" fails them all.
std::optional<std::string> MacDigits(std::string_view text) {
    for (const auto& [width, separator] :
         {std::pair<std::size_t, char>{2, '-'}, {2, ':'}, {4, '.'}, {kMacDigits, '\0'}}) {
        if (auto digits = GroupedDigits(text, width, separator)) {
            return digits;
        }
    }
    return std::nullopt;
}

// Needs a digit already checked and upper-cased: its position in kHexDigits is its value, 'A'
// being 10. For any other character find gives npos, which is no digit's value.
int DigitValue(char digit) {
    return static_cast<int>(kHexDigits.find(digit));
}

// The address the twelve upper-case digits spell.
MacAddress AddressOf(std::string_view digits) {
    MacAddress mac{};
    for (std::size_t i = 0; i < mac.size(); ++i) {
        // The high digit comes first: "1B" gives 1 * 16 + 11 = 27.
        mac[i] = static_cast<std::uint8_t>(DigitValue(digits[2 * i]) * 16 +
                                           DigitValue(digits[2 * i + 1]));
    }
    return mac;
}

// What an address names, by the one rule of KindOfMac.
MacRefusal Meaning(const MacAddress& mac) {
    switch (KindOfMac(mac)) {
    case MacKind::Device:
        break;
    case MacKind::Broadcast:
        return MacRefusal::Broadcast;
    case MacKind::Multicast:
        return MacRefusal::Multicast;
    case MacKind::Zero:
        return MacRefusal::Zero;
    }
    return MacRefusal::None;
}

} // namespace

std::string ComposeMacText(const MacOctets& octets) {
    std::string text = octets[0];
    for (std::size_t i = 1; i < octets.size(); ++i) {
        text += '-';
        text += octets[i];
    }
    return text;
}

std::optional<MacAddress> MacOfFields(const MacOctets& octets) {
    const std::string text = ComposeMacText(octets);
    if (!IsValidMac(text)) {
        return std::nullopt;
    }
    return ParseMac(text);
}

bool IsValidMac(std::string_view text) {
    if (text.size() != kMacTextLength) {
        return false;
    }
    // With one hyphen appended every group, the last one too, ends in a hyphen.
    std::string copy(text);
    copy += '-';

    int groups = 0;
    std::size_t start = 0;
    std::size_t hyphen = copy.find('-', start);
    std::string digits;
    while (hyphen != std::string::npos) {
        const std::string_view group = std::string_view(copy).substr(start, hyphen - start);
        if (!IsGoodGroup(group)) {
            break;
        }
        digits += group;
        ++groups;
        start = hyphen + 1;
        hyphen = copy.find('-', start);
    }
    // The count must be tested first, since AddressOf reads twelve digits and a loop broken off at
    // a bad group leaves fewer. Six good groups with their hyphens fill all 18 characters of the
    // copy, so nothing can follow them unchecked.
    return groups == kGroupCount && Meaning(AddressOf(digits)) == MacRefusal::None;
}

MacEntry ReadMacEntry(std::string_view text) {
    const std::optional<std::string> digits = MacDigits(text);
    if (!digits) {
        // The defaults of MacEntry already say NotAMac, with no text and a zero address.
        return {};
    }
    const MacAddress address = AddressOf(*digits);
    if (const MacRefusal refusal = Meaning(address); refusal != MacRefusal::None) {
        return {{}, refusal};
    }
    MacEntry entry{{}, MacRefusal::None, address};
    for (std::size_t i = 0; i < digits->size(); i += 2) {
        if (i > 0) {
            entry.text += '-';
        }
        entry.text += digits->substr(i, 2);
    }
    return entry;
}

std::string_view MacRefusalReason(MacRefusal refusal) {
    switch (refusal) {
    case MacRefusal::None:
        return {};
    case MacRefusal::NotAMac:
        return "is not a MAC address: 0A-1B-2C-3D-4E-5F, 0a:1b:2c:3d:4e:5f, 0a1b.2c3d.4e5f or "
               "0a1b2c3d4e5f expected";
    case MacRefusal::Broadcast:
        return "is the broadcast MAC address: every device that waits for an address would "
               "take it";
    case MacRefusal::Multicast:
        return "is a multicast MAC address (lowest bit of the first octet set): it names a "
               "group of devices, not one";
    case MacRefusal::Zero:
        return "is the all-zero MAC address, which no device has";
    }
    // Reached only by a value outside the enumerators, as every case above returns.
    return {};
}

// Neither the number of digits nor their grouping is checked: "0a:1" gives "0A1", and the caller
// has to cope with any length.
std::optional<std::string> PastedMacDigits(std::string_view text) {
    std::string digits;
    for (const char c : text) {
        if (const char digit = UpperHexDigit(c); digit != '\0') {
            digits += digit;
        } else if (!IsSeparator(c)) {
            return std::nullopt;
        }
    }
    // A text that is empty or holds separators alone gives nothing, so a returned string has at
    // least one digit.
    if (digits.empty()) {
        return std::nullopt;
    }
    return digits;
}
