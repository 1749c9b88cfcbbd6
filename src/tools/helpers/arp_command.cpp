/*
 * Turns the words of an arp command line into an ArpCommand: the option sets the action and the
 * allowed number of words, then the addresses are parsed from left to right. The first bad word
 * ends it with a problem text.
 */
#include "tools/helpers/arp_command.h"

// On false, `command` may be partly filled and must not be used.
bool ParseArpCommand(const std::vector<std::string_view>& words, ArpCommand& command,
                     std::string& problem) {
    using Action = ArpCommand::Action;
    if (words.empty()) {
        return false;
    }
    const std::string_view option = words[0];
    // Both limits count the option itself: "-s" with an address and a MAC is 3 words, and an
    // interface address makes 4. The indexing below relies on this check.
    std::size_t least = 1;
    std::size_t most = 1;
    if (option == "-s") {
        command.action = Action::Set;
        least = 3;
        most = 4;
    } else if (option == "-d") {
        command.action = Action::Delete;
        least = 2;
        most = 3;
    } else if (option == "-a") {
        command.action = Action::Show;
    } else {
        problem = "Unknown option: " + std::string(option);
        return false;
    }
    if (words.size() < least || words.size() > most) {
        problem = words.size() < least ? "Missing arguments." : "Too many arguments.";
        return false;
    }
    if (command.action == Action::Show) {
        return true;
    }

    const std::optional<Ipv4> address = ParseIpv4(words[1]);
    if (!address) {
        problem = "Bad internet address: " + std::string(words[1]);
        return false;
    }
    command.address = *address;
    // The index of the optional interface address: 2 after "-d", 3 after "-s", where the MAC comes
    // between.
    std::size_t next = 2;
    if (command.action == Action::Set) {
        const std::optional<MacAddress> mac = ParseMac(words[2]);
        if (!mac) {
            problem = "Bad physical address: " + std::string(words[2]);
            return false;
        }
        command.mac = *mac;
        next = 3;
    }
    if (words.size() > next) {
        command.interfaceAddress = ParseIpv4(words[next]);
        if (!command.interfaceAddress) {
            problem = "Bad interface address: " + std::string(words[next]);
            return false;
        }
    }
    return true;
}
