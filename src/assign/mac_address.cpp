#include "assign/mac_address.h"

namespace {

constexpr std::string_view kHexDigits = "0123456789ABCDEF";
constexpr std::size_t kMacTextLength = 17;
constexpr int kGroupCount = 6;

bool IsGoodGroup(std::string_view group) {
    return group.size() == 2 && kHexDigits.find(group[0]) != std::string_view::npos &&
           kHexDigits.find(group[1]) != std::string_view::npos;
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
    while (hyphen != std::string::npos) {
        if (!IsGoodGroup(std::string_view(copy).substr(start, hyphen - start))) {
            break;
        }
        ++groups;
        start = hyphen + 1;
        hyphen = copy.find('-', start);
    }
    return groups == kGroupCount;
}
