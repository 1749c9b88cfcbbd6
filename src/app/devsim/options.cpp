/*
 * Turns the simulator's arguments into an Options value, or into one line of error text.
 * ParseOptions walks the arguments once, gathering words that are not options and checking each
 * option's value as it comes. The rules about the interface name wait until the whole line is
 * read, so options may stand before or after it.
 */
#include "app/devsim/options.h"

#include <charconv>

namespace devsim {

const char* const kUsage =
    "usage: quillon-devsim [options] <interface>\n"
    "Simulates a network device without an address on <interface>: it takes the destination\n"
    "address of the first ICMP echo request sent to its MAC as its own, then answers echo\n"
    "and ARP requests for it.\n"
    "  --mac MAC          its hardware address (default 02:51:00:00:00:01)\n"
    "  --address A.B.C.D  owns this address from the start\n"
    "  --silent           never answers anything\n"
    "  --corrupt          changes one byte of the data of every echo reply\n"
    "  --pattern BITS     answers echo request n only when BITS[n mod length] is 1 (e.g. 110)\n"
    "  --delay MS         sends echo replies MS milliseconds late\n"
    "  --help             shows this text\n";

namespace {

// The number must fill the whole text: "10ms" fails because reading stops at the m, and "+5" fails
// because from_chars takes no plus sign. An out-of-range number such as 700000 is still written to
// `delay` before the result is false, so the caller must give up then.
bool ParseDelay(const std::string& text, int& delay) {
    const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), delay);
    return !text.empty() && ec == std::errc{} && ptr == text.data() + text.size() && delay >= 0 &&
           delay <= 600000;
}

bool IsPattern(const std::string& text) {
    return !text.empty() && text.find_first_not_of("01") == std::string::npos;
}

} // namespace

std::optional<Options> ParseOptions(const std::vector<std::string>& args, std::string& error) {
    Options options;
    std::vector<std::string> words;
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string name = args[i];
        // Only a leading "--" makes an option; "-x" counts as a word and so as an interface name.
        if (name.rfind("--", 0) != 0) {
            words.push_back(name);
            continue;
        }
        std::optional<std::string> value;
        // Splits at the first "=": "--delay=20" becomes the name "--delay" and the value "20", and
        // a later "=" stays in the value.
        if (const auto eq = name.find('='); eq != std::string::npos) {
            value = name.substr(eq + 1);
            name.resize(eq);
        }
        const bool flag = name == "--help" || name == "--silent" || name == "--corrupt";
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
            // Takes the next argument whatever it looks like and steps past it: in "--delay
            // --silent" the second word is the value, which ParseDelay then rejects.
            value = args[++i];
        }

        if (name == "--help") {
            options.help = true;
        } else if (name == "--silent") {
            options.device.silent = true;
        } else if (name == "--corrupt") {
            options.device.corruptData = true;
        } else if (name == "--mac") {
            const auto mac = ParseMac(*value);
            // The lowest bit of the first byte marks a group address in Ethernet: 02 passes, while
            // 01 and the broadcast address's ff do not.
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
    // Tested before the interface name, so --help works alone. A bad option anywhere on the line
    // has already ended the parse with its error.
    if (options.help) {
        return options;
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

} // namespace devsim
