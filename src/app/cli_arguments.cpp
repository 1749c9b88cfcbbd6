#include "app/cli_arguments.h"

#include <cctype>

namespace {

bool IsHexDigit(char c) {
    return std::isxdigit(static_cast<unsigned char>(c)) != 0;
}

char Upper(char c) {
    return static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
}

std::string MacError(std::string_view text) {
    return "'" + std::string(text) +
           "' is not a MAC address: six groups of two hex digits joined by '-' or ':' expected";
}

} // namespace

std::optional<std::string> NormaliseMacText(std::string_view text) {
    if (text.size() != 17) {
        return std::nullopt;
    }
    const char separator = text[2];
    if (separator != '-' && separator != ':') {
        return std::nullopt;
    }
    std::string normal(text);
    for (std::size_t i = 0; i < normal.size(); ++i) {
        if (i % 3 == 2) {
            if (normal[i] != separator) {
                return std::nullopt;
            }
            normal[i] = '-';
        } else if (IsHexDigit(normal[i])) {
            normal[i] = Upper(normal[i]);
        } else {
            return std::nullopt;
        }
    }
    if (!IsValidMac(normal)) {
        return std::nullopt;
    }
    return normal;
}

std::optional<std::array<std::uint8_t, 4>> ParseIpv4Text(std::string_view text) {
    std::array<std::uint8_t, 4> address{};
    std::size_t part = 0;
    std::size_t start = 0;
    for (;;) {
        const std::size_t dot = text.find('.', start);
        const std::string_view digits = text.substr(
            start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
        if (part >= address.size() || digits.empty() || digits.size() > 3 ||
            (digits.size() > 1 && digits[0] == '0')) {
            return std::nullopt;
        }
        unsigned value = 0;
        for (const char c : digits) {
            if (c < '0' || c > '9') {
                return std::nullopt;
            }
            value = value * 10 + static_cast<unsigned>(c - '0');
        }
        if (value > 255) {
            return std::nullopt;
        }
        address[part++] = static_cast<std::uint8_t>(value);
        if (dot == std::string_view::npos) {
            break;
        }
        start = dot + 1;
    }
    if (part != address.size()) {
        return std::nullopt;
    }
    return address;
}

std::optional<CliArguments> ParseCliArguments(std::span<const std::string> args,
                                              std::string& error) {
    CliArguments parsed;
    std::vector<std::string> words;
    bool optionsEnded = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (optionsEnded || arg.empty() || arg[0] != '-') {
            words.push_back(arg);
        } else if (arg == "--") {
            optionsEnded = true;
        } else if (arg == "-h" || arg == "--help") {
            parsed.action = CliArguments::Action::Help;
        } else if (arg == "-V" || arg == "--version") {
            if (parsed.action != CliArguments::Action::Help) {
                parsed.action = CliArguments::Action::Version;
            }
        } else if (arg == "-a" || arg == "--adapter" || arg.rfind("--adapter=", 0) == 0) {
            std::string value;
            if (arg.rfind("--adapter=", 0) == 0) {
                value = arg.substr(10);
            } else if (i + 1 < args.size()) {
                value = args[++i];
            } else {
                error = arg + " needs an adapter address";
                return std::nullopt;
            }
            if (!ParseIpv4Text(value)) {
                error = arg.substr(0, arg.find('=')) + ": '" + value +
                        "' is not an IPv4 address: four decimal parts of 0 to 255 expected";
                return std::nullopt;
            }
            parsed.adapters.push_back(value);
        } else {
            error = "unknown option '" + arg + "'";
            return std::nullopt;
        }
    }
    if (parsed.action != CliArguments::Action::Assign) {
        return parsed;
    }
    if (words.empty()) {
        error = "missing the MAC address and the IP address";
        return std::nullopt;
    }
    const auto mac = NormaliseMacText(words[0]);
    if (!mac) {
        error = MacError(words[0]);
        return std::nullopt;
    }
    if (words.size() < 2) {
        error = "missing the IP address after the MAC address";
        return std::nullopt;
    }
    const auto ip = ParseIpv4Text(words[1]);
    if (!ip) {
        error =
            "'" + words[1] + "' is not an IPv4 address: four decimal parts of 0 to 255 expected";
        return std::nullopt;
    }
    if (words.size() > 2) {
        error = "unexpected argument '" + words[2] + "'";
        return std::nullopt;
    }
    for (std::size_t i = 0; i < parsed.macOctets.size(); ++i) {
        parsed.macOctets[i] = mac->substr(i * 3, 2);
    }
    parsed.ip = *ip;
    return parsed;
}

std::string CliUsage() {
    return "usage: quillon-cli [options] <mac> <ip>\n"
           "Gives the network device with hardware address <mac> the IPv4 address <ip> by the\n"
           "ARP/ping method, printing every step. Needs root (CAP_NET_ADMIN and CAP_NET_RAW).\n"
           "  <mac>               six groups of two hex digits joined by '-' or ':'\n"
           "  <ip>                four decimal parts of 0 to 255, e.g. 192.168.1.50\n"
           "  -a, --adapter ADDR  try only this local address (repeatable, tried in the order\n"
           "                      given); default: every local address, in discovery order\n"
           "  -h, --help          shows this text\n"
           "  -V, --version       shows the version\n"
           "Exit status: 0 assigned; 1 not assigned (address in use, no answer, network\n"
           "failure); 2 bad arguments, nothing done; 3 not ready (a tool or a local address\n"
           "missing, host name unreadable).\n";
}

std::string CliVersion() {
    return std::string("quillon-cli ") + QUILLON_VERSION + "\n";
}
