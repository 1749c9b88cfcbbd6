#include "app/cli_arguments.h"

#include "app/cli_privileges.h"
#include "base/shown_text.h"

#include "net/address_text.h"
#include "net/local_addresses.h"

#include <cstdio>

namespace {

// The value of an option given as "--name VALUE" or "--name=VALUE"; false, with `error` set,
// when the value is missing.
bool OptionValue(std::span<const std::string> args, std::size_t& i, std::string_view name,
                 std::string& value, std::string& error) {
    const std::string& arg = args[i];
    if (arg.size() > name.size() && arg[name.size()] == '=') {
        value = arg.substr(name.size() + 1);
        return true;
    }
    if (i + 1 >= args.size()) {
        error = std::string(name) + " needs a value";
        return false;
    }
    value = args[++i];
    return true;
}

bool IsOption(const std::string& arg, std::string_view name) {
    return arg == name || (arg.starts_with(name) && arg[name.size()] == '=');
}

} // namespace

std::optional<std::array<std::uint8_t, 4>> ParseIpv4Text(std::string_view text) {
    const std::optional<Ipv4> address = ParseIpv4(text);
    if (!address) {
        return std::nullopt;
    }
    return ToOctets(*address);
}

std::optional<CliArguments> ParseCliArguments(std::span<const std::string> args,
                                              std::string& error) {
    CliArguments parsed;
    std::vector<std::string> words;
    bool optionsEnded = false;
    bool jobsGiven = false;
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
            const auto adapter = ParseIpv4Text(value);
            if (!adapter) {
                error = arg.substr(0, arg.find('=')) + ": '" + ShownText(value) +
                        "' is not an IPv4 address: four decimal parts of 0 to 255 expected";
                return std::nullopt;
            }
            if (parsed.adapters.size() == static_cast<std::size_t>(kMaxLocalAddresses)) {
                error = "at most " + std::to_string(kMaxLocalAddresses) + " adapters can be named";
                return std::nullopt;
            }
            parsed.adapters.push_back(FromOctets(*adapter));
        } else if (IsOption(arg, "--batch")) {
            if (!OptionValue(args, i, "--batch", parsed.batchFile, error)) {
                return std::nullopt;
            }
            if (parsed.batchFile.empty()) {
                error = "--batch needs a file name, or '-' for standard input";
                return std::nullopt;
            }
        } else if (IsOption(arg, "--jobs") || arg == "-j") {
            std::string value;
            if (!OptionValue(args, i, arg == "-j" ? "-j" : "--jobs", value, error)) {
                return std::nullopt;
            }
            const auto jobs = ParseNumber(value, 1, kMaxBatchJobs);
            if (!jobs) {
                error = "--jobs: '" + ShownText(value) + "' is not a number from 1 to " +
                        std::to_string(kMaxBatchJobs);
                return std::nullopt;
            }
            parsed.jobs = static_cast<int>(*jobs);
            jobsGiven = true;
        } else if (arg == "--json") {
            parsed.json = true;
        } else {
            error = "unknown option '" + ShownText(arg) + "'";
            return std::nullopt;
        }
    }
    if (parsed.action != CliArguments::Action::Assign) {
        return parsed;
    }
    if (parsed.IsBatch()) {
        if (!words.empty()) {
            error = "unexpected argument '" + ShownText(words[0]) +
                    "': with --batch the devices come from the list";
            return std::nullopt;
        }
        return parsed;
    }
    if (jobsGiven) {
        error = "--jobs goes with --batch";
        return std::nullopt;
    }
    if (words.empty()) {
        error = "missing the MAC address and the IP address";
        return std::nullopt;
    }
    const MacEntry mac = ReadMacEntry(words[0]);
    if (mac.refusal != MacRefusal::None) {
        error = "'" + ShownText(words[0]) + "' " + std::string(MacRefusalReason(mac.refusal));
        return std::nullopt;
    }
    if (words.size() < 2) {
        error = "missing the IP address after the MAC address";
        return std::nullopt;
    }
    const auto ip = ParseIpv4Text(words[1]);
    if (!ip) {
        error = "'" + ShownText(words[1]) +
                "' is not an IPv4 address: four decimal parts of 0 to 255 expected";
        return std::nullopt;
    }
    if (words.size() > 2) {
        error = "unexpected argument '" + ShownText(words[2]) + "'";
        return std::nullopt;
    }
    // ReadMacEntry gave the one form ParseMac reads.
    parsed.mac = ParseMac(mac.text).value_or(MacAddress{});
    parsed.ip = FromOctets(*ip);
    return parsed;
}

std::string CliUsage() {
    return std::string(
               "usage: quillon-cli [options] <mac> <ip>\n"
               "       quillon-cli [options] --batch <file>\n"
               "Gives the network device with hardware address <mac> the IPv4 address <ip> by the\n"
               "ARP/ping method, printing every step. ") +
           CliPrivilegesNote() +
           "  <mac>               the device's MAC address: 0A-1B-2C-3D-4E-5F, 0a:1b:2c:3d:4e:5f,\n"
           "                      0a1b.2c3d.4e5f or 0a1b2c3d4e5f; not a broadcast, multicast or\n"
           "                      all-zero address\n"
           "  <ip>                four decimal parts of 0 to 255, e.g. 192.168.1.50\n"
           "  -a, --adapter ADDR  try only this address of the computer (repeatable, at most\n"
           "                      five, tried in the order given); default: the adapters that\n"
           "                      can reach a device, those whose subnet holds <ip> first\n"
           "  --batch FILE        gives every device of FILE ('-': standard input) its address,\n"
           "                      several at a time: one 'mac,ip' or 'mac,ip,adapter' a line,\n"
           "                      '#' comments, blank lines and a header line allowed; the\n"
           "                      whole list is checked before anything runs\n"
           "  -j, --jobs N        devices of a batch run at the same time (1 to 8, default 8)\n"
           "  --json              results as JSON, one object a line: one per device (mac, ip,\n"
           "                      adapter, outcome, seconds, status lines), then a summary\n"
           "  -h, --help          shows this text\n"
           "  -V, --version       shows the version\n"
           "Exit status: 0 assigned (every device of a batch); 1 not assigned (address in use,\n"
           "no answer, network failure; in a batch: at least one device); 2 bad arguments or a\n"
           "bad list, nothing done; 3 not ready (a tool or a local address missing, host name\n"
           "unreadable).\n";
}

std::string CliVersion() {
    return std::string("quillon-cli ") + QUILLON_VERSION + "\n";
}
