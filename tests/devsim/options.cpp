/*
 * Turns the simulator's command line into one checked set of options and expands that set into a
 * configuration for each device. ParseOptions works in two passes: a loop that reads and
 * range-checks one argument at a time, then checks on combinations that can only be judged once
 * every argument is known. DeviceConfigs relies on those checks, because it counts hardware
 * addresses up without testing for overflow itself. Parsing keeps no state between calls; the
 * first mistake ends it with a single error line.
 */
#include "devsim/options.h"

#include <charconv>

namespace devsim {

// The limits in this text are typed by hand, so a change to kMaxDevices or to a range checked in
// ParseOptions has to be repeated here. The closing newline matters because main prints the text
// as it is, after an error line or alone for --help.
const char* const kUsage =
    "usage: quillon-devsim [options] <interface>\n"
    "Simulates a network device without an address on <interface>: it takes the destination\n"
    "address of the first ICMP echo request sent to its MAC as its own, then answers echo\n"
    "and ARP requests for it.\n"
    "  --mac MAC          its hardware address (default 02:51:00:00:00:01)\n"
    "  --address A.B.C.D  owns this address from the start\n"
    "  --silent           never answers anything\n"
    "  --corrupt          changes one byte of the data of every echo reply\n"
    "  --no-arp           never answers ARP requests, only echo requests sent to its MAC\n"
    "  --pattern BITS     answers echo request n only when BITS[n mod length] is 1 (e.g. 110)\n"
    "  --delay MS         sends echo replies MS milliseconds late\n"
    "  --devices N        plays N devices (1 to 250) on the same wire, the first with --mac,\n"
    "                     the others with the MACs counting up from it; the faults apply to all\n"
    "Powering on, as real devices do:\n"
    "  --claim A.B.C.D    probes for the address three times (sender 0.0.0.0), then, when no\n"
    "                     one objected, announces it twice and owns it\n"
    "  --dhcp             asks the DHCP servers for an address, again and again (4, 8, 16, 32,\n"
    "                     64 steps apart, then every 64)\n"
    "  --bootp            the same with plain BOOTP requests (no DHCP message type)\n"
    "  --host-name NAME   names itself in its DHCP requests (option 12)\n"
    "  --vendor-class V   gives its kind in its DHCP requests (option 60)\n"
    "  --malformed        first sends a cut-off ARP frame and a DHCP request whose option runs\n"
    "                     past its end\n"
    "  --flood N          first sends N ARP probes (1 to 100000), each from another MAC\n"
    "  --step MS          the time between two probes (default 1000, 1 to 600000)\n"
    "  --help             shows this text\n";

namespace {

// from_chars stops at the first character that is not part of a number, so the comparison with the
// end of the text is what rejects "50ms". It accepts a minus sign, hence the lower bound. `delay`
// may already be overwritten when this returns false: "50ms" leaves 50 in it, so a caller has to
// drop the result on failure.
bool ParseDelay(const std::string& text, int& delay) {
    const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), delay);
    return !text.empty() && ec == std::errc{} && ptr == text.data() + text.size() && delay >= 0 &&
           delay <= 600000;
}

// The last three bytes of a MAC, the part its maker numbers.
constexpr std::uint32_t kSerialMask = 0xFFFFFF;

// Reads the bytes as one big-endian number, so that counting up carries from byte to byte:
// 02:51:00:00:01:02 gives 0x000102, which is 258.
std::uint32_t SerialOf(const MacAddress& mac) {
    return (std::uint32_t{mac[3]} << 16) | (std::uint32_t{mac[4]} << 8) | mac[5];
}

// An empty pattern is refused because the digit for a request is picked modulo the pattern's
// length.
bool IsPattern(const std::string& text) {
    return !text.empty() && text.find_first_not_of("01") == std::string::npos;
}

} // namespace

// Options may stand before or after the interface name, and when one that takes a value is
// repeated, the last value wins.
std::optional<Options> ParseOptions(const std::vector<std::string>& args, std::string& error) {
    Options options;
    std::vector<std::string> words;
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string name = args[i];
        // Only a leading "--" makes an option; anything else, even "-x", is collected as a word
        // and judged after the loop.
        if (name.rfind("--", 0) != 0) {
            words.push_back(name);
            continue;
        }
        std::optional<std::string> value;
        // Splits at the first '=', so "--host-name=a=b" gives the value "a=b". The value has to be
        // copied out before resize cuts it off the name. "--claim=" yields an empty value that is
        // still present, so the next argument is not consumed.
        if (const auto eq = name.find('='); eq != std::string::npos) {
            value = name.substr(eq + 1);
            name.resize(eq);
        }
        // An option without a value must be listed here as well as in the chain below, or it would
        // swallow the argument after it. The branches outside this list can dereference `value`
        // because the code below guarantees it is set.
        const bool flag = name == "--help" || name == "--silent" || name == "--corrupt" ||
                          name == "--no-arp" || name == "--dhcp" || name == "--bootp" ||
                          name == "--malformed";
        if (flag) {
            if (value) {
                error = name + " takes no value";
                return std::nullopt;
            }
        } else if (!value) {
            if (i + 1 >= args.size()) {
                error = name + " needs a value";
                return std::nullopt;
            }
            // The next argument is taken whatever it looks like, so "--host-name --dhcp" names the
            // device "--dhcp".
            value = args[++i];
        }

        if (name == "--help") {
            options.help = true;
        } else if (name == "--silent") {
            options.device.silent = true;
        } else if (name == "--corrupt") {
            options.device.corruptData = true;
        } else if (name == "--no-arp") {
            options.device.noArp = true;
        } else if (name == "--dhcp") {
            options.device.dhcp = true;
        } else if (name == "--bootp") {
            options.device.bootp = true;
        } else if (name == "--malformed") {
            options.device.malformed = true;
        } else if (name == "--claim") {
            const auto address = ParseIpv4(*value);
            if (!address || !IsUnicastAddress(*address)) {
                error = "--claim: '" + *value + "' is not a unicast IPv4 address";
                return std::nullopt;
            }
            options.device.claim = *address;
        } else if (name == "--host-name" || name == "--vendor-class") {
            // A DHCP option stores its length in one byte, hence 255. Empty text is refused since
            // an empty string in the configuration means the option was not given.
            if (value->empty() || value->size() > 255) {
                error = name + ": give 1 to 255 bytes";
                return std::nullopt;
            }
            (name == "--host-name" ? options.device.hostName : options.device.vendorClass) = *value;
        } else if (name == "--flood") {
            const auto count = ParseNumber(*value, 1, 100000);
            if (!count) {
                error = "--flood: '" + *value + "' is not a number from 1 to 100000";
                return std::nullopt;
            }
            options.device.floodCount = static_cast<int>(*count);
        } else if (name == "--step") {
            const auto step = ParseNumber(*value, 1, 600000);
            if (!step) {
                error = "--step: '" + *value + "' is not a number of milliseconds (1 to 600000)";
                return std::nullopt;
            }
            options.device.stepMs = static_cast<int>(*step);
        } else if (name == "--mac") {
            const auto mac = ParseMac(*value);
            // The lowest bit of the first byte marks a group address: 02 passes, 01 does not.
            if (!mac || ((*mac)[0] & 0x01) != 0) {
                error = "--mac: '" + *value + "' is not a unicast MAC address";
                return std::nullopt;
            }
            options.device.mac = *mac;
        } else if (name == "--address") {
            const auto address = ParseIpv4(*value);
            if (!address || !IsUnicastAddress(*address)) {
                error = "--address: '" + *value + "' is not a unicast IPv4 address";
                return std::nullopt;
            }
            options.device.address = *address;
        } else if (name == "--pattern") {
            if (!IsPattern(*value)) {
                error = "--pattern: '" + *value + "' is not a string of 0 and 1";
                return std::nullopt;
            }
            options.device.answerPattern = *value;
        } else if (name == "--devices") {
            // The lower bound of 1 also keeps `deviceCount - 1` below from going negative.
            const auto count = ParseNumber(*value, 1, kMaxDevices);
            if (!count) {
                error = "--devices: '" + *value + "' is not a number from 1 to " +
                        std::to_string(kMaxDevices);
                return std::nullopt;
            }
            options.deviceCount = static_cast<int>(*count);
        } else if (name == "--delay") {
            if (!ParseDelay(*value, options.device.replyDelayMs)) {
                error = "--delay: '" + *value + "' is not a number of milliseconds (0 to 600000)";
                return std::nullopt;
            }
        } else {
            error = "unknown option " + name;
            return std::nullopt;
        }
    }
    // Help skips the remaining checks, so it works without an interface name. It does not excuse a
    // bad argument, which has already ended the loop with an error.
    if (options.help) {
        return options;
    }
    // The devices are copies that differ only in their MAC, so they would all hold the same
    // address.
    if (options.deviceCount > 1 && (options.device.address || options.device.claim)) {
        error = "--address and --claim are for one device; they cannot go with --devices";
        return std::nullopt;
    }
    if (options.device.address && options.device.claim) {
        error = "--claim is for a device without an address; it cannot go with --address";
        return std::nullopt;
    }
    if (options.device.dhcp && options.device.bootp) {
        error = "--dhcp and --bootp: choose one";
        return std::nullopt;
    }
    // This also refuses the names together with --bootp, whose requests carry no options.
    if (!options.device.dhcp &&
        (!options.device.hostName.empty() || !options.device.vendorClass.empty())) {
        error = "--host-name and --vendor-class name the device in DHCP requests: add --dhcp";
        return std::nullopt;
    }
    // From 02:51:00:FF:FF:FE two devices fit, as the last serial is 0xFFFFFF; a third would need
    // 0x1000000 and is refused.
    if (SerialOf(options.device.mac) + static_cast<std::uint32_t>(options.deviceCount - 1) >
        kSerialMask) {
        error = "--devices: counting up from " + FormatMac(options.device.mac) +
                " would run past its last three bytes";
        return std::nullopt;
    }
    if (words.empty()) {
        error = "missing the interface name";
        return std::nullopt;
    }
    if (words.size() > 1) {
        error = "unexpected argument '" + words[1] + "'";
        return std::nullopt;
    }
    options.interfaceName = words[0];
    return options;
}

// Each serial is counted from the first device's MAC, and the upper three bytes stay as given.
// With 02:51:00:00:00:FF the second device gets serial 0x000100, so 02:51:00:00:01:00. The casts
// keep only the low eight bits of each shift.
std::vector<DeviceConfig> DeviceConfigs(const Options& options) {
    std::vector<DeviceConfig> configs;
    for (int i = 0; i < options.deviceCount; ++i) {
        DeviceConfig config = options.device;
        const std::uint32_t serial = SerialOf(config.mac) + static_cast<std::uint32_t>(i);
        config.mac[3] = static_cast<std::uint8_t>(serial >> 16);
        config.mac[4] = static_cast<std::uint8_t>(serial >> 8);
        config.mac[5] = static_cast<std::uint8_t>(serial);
        configs.push_back(config);
    }
    return configs;
}

} // namespace devsim
