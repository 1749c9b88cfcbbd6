/*
 * Turns the command line's words into a CliArguments in two passes. The first only sorts words
 * into options with their values and operands, guided by one table; it knows nothing of what a
 * value means. The second reads the values in the order given, and judges which options and
 * operands go together once all options are known, so their order does not matter there. The first
 * mistake ends the parse with one line of text for the caller to print. Nothing is kept between
 * calls, and the check for JSON output reuses the first pass alone.
 */
#include "app/cli_arguments.h"

#include "app/batch_runner.h"
#include "app/cli_privileges.h"
#include "base/shown_text.h"

#include "net/address_text.h"
#include "net/local_addresses.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <optional>

namespace {

// An id ties a row of kOptions to its case in ParseCliArguments. A new option needs both, and its
// lines in CliUsage, which is written by hand and not built from the table.
enum class OptionId {
    Adapter,
    Batch,
    Discover,
    Jobs,
    Json,
    Quiet,
    Seconds,
    Verbose,
    Help,
    Version
};

// The options as getopt_long would take them: a short name (0: none), a long name, and for an
// option that takes a value, what the value is ("needs ...").
struct OptionSpec {
    OptionId id;
    char shortName;
    std::string_view longName;
    // Completes the sentence "<option> needs ..." in TakeValue, so it carries its own article: "-a
    // needs an adapter address".
    const char* valueName; // nullptr: takes no value
};

// The size is written out: a row added needs it raised, and a size too large would leave blank
// rows with an empty long name. The order of rows shows only in the list of candidates for an
// ambiguous name.
constexpr std::array<OptionSpec, 10> kOptions{{
    {OptionId::Adapter, 'a', "adapter", "an adapter address"},
    {OptionId::Batch, 0, "batch", "a value"},
    {OptionId::Discover, 0, "discover", nullptr},
    {OptionId::Jobs, 'j', "jobs", "a value"},
    {OptionId::Json, 0, "json", nullptr},
    {OptionId::Quiet, 'q', "quiet", nullptr},
    {OptionId::Seconds, 0, "seconds", "a value"},
    {OptionId::Verbose, 'v', "verbose", nullptr},
    {OptionId::Help, 'h', "help", nullptr},
    {OptionId::Version, 'V', "version", nullptr},
}};

// One option as given: which, the name it was written with, and its value.
struct GivenOption {
    // Points into kOptions, which lives as long as the program, so the options may be moved and
    // copied freely.
    const OptionSpec* spec;
    // The full name from the table even when the user shortened it: "--verb" is kept as
    // "--verbose", so messages name the real option.
    std::string name;
    // Empty for an option that takes none, but also for "--batch=", so the second pass has to
    // judge an empty value itself.
    std::string value;
};

// A long option's name as given ("ver" of "--ver"): the option it names exactly, or the one
// it is the start of; an unknown or ambiguous name sets `error`.
const OptionSpec* FindLong(std::string_view name, std::string& error) {
    const OptionSpec* found = nullptr;
    int starts = 0;
    std::string candidates;
    for (const OptionSpec& spec : kOptions) {
        // An exact name wins at once, so an option stays reachable even if a longer name that
        // begins with it joins the table.
        if (spec.longName == name) {
            return &spec;
        }
        // "ver" starts both "verbose" and "version", so starts reaches 2 and the message lists
        // "--verbose, --version"; "verb" starts one and is accepted.
        if (spec.longName.starts_with(name)) {
            found = &spec;
            ++starts;
            candidates += (candidates.empty() ? "--" : ", --") + std::string(spec.longName);
        }
    }
    // An empty name comes from a word such as "--=x". Every long name starts with the empty
    // string, so without this test it would be called ambiguous, with the whole table as
    // candidates.
    if (starts == 0 || name.empty()) {
        error = "unknown option '--" + ShownText(name) + "'";
        return nullptr;
    }
    if (starts > 1) {
        error = "option '--" + ShownText(name) + "' is ambiguous: " + candidates;
        return nullptr;
    }
    return found;
}

// The value of `given`, an option that takes one: `attached` to it ("--jobs=4", "-j4"), else
// the next word whatever it looks like, as getopt_long takes it.
bool TakeValue(std::optional<std::string> attached, std::span<const std::string> args,
               std::size_t& i, GivenOption& given, std::string& error) {
    // An attached value counts even when empty: "--jobs=" gives "" and does not reach for the next
    // word.
    if (attached) {
        given.value = std::move(*attached);
    } else if (i + 1 < args.size()) {
        // Advances the caller's loop index too, so the word taken is not read again as an option
        // or operand. In "-j -q" the value of -j is "-q", and quiet is not set.
        given.value = args[++i];
    } else {
        error = given.name + " needs " + given.spec->valueName;
        return false;
    }
    return true;
}

// Splits the words as getopt_long does, options and operands in any order: "-j4", "-j 4",
// "-qv", "-a192.0.2.1", "--jobs=4", "--jobs 4", a long name shortened to any unambiguous start,
// and "--" before words that are operands whatever they look like. "-" alone is an operand.
bool SplitWords(std::span<const std::string> args, std::vector<GivenOption>& options,
                std::vector<std::string>& words, std::string& error) {
    // On a mistake, what was read before it stays in `options` and `words`; CliAsksForJson relies
    // on that.
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "--") {
            words.insert(words.end(), args.begin() + static_cast<std::ptrdiff_t>(i) + 1,
                         args.end());
            return true;
        }
        // The length test comes first, so that an empty word counts as an operand and arg[1] below
        // is a real character.
        if (arg.size() < 2 || arg[0] != '-') {
            words.push_back(arg);
            continue;
        }
        if (arg[1] == '-') {
            // The first '=' ends the name, so a value may hold others. For "--jobs=4" equals is 6
            // and the name is the 4 characters from index 2. Without a '=', npos - 2 is still
            // longer than any word, and the name runs to the end.
            const std::size_t equals = arg.find('=');
            const std::string_view name = std::string_view(arg).substr(2, equals - 2);
            const OptionSpec* spec = FindLong(name, error);
            if (spec == nullptr) {
                return false;
            }
            GivenOption given{spec, "--" + std::string(spec->longName), {}};
            if (spec->valueName == nullptr) {
                // Tests for the '=' and not for a value, so "--json=" is refused just as
                // "--json=1" is.
                if (equals != std::string::npos) {
                    error = "option '" + given.name + "' takes no value";
                    return false;
                }
            } else if (!TakeValue(equals != std::string::npos
                                      ? std::optional(arg.substr(equals + 1))
                                      : std::nullopt,
                                  args, i, given, error)) {
                return false;
            }
            options.push_back(std::move(given));
            continue;
        }
        // Walks a cluster of short options: "-qj4" gives -q, then -j, whose value is the rest of
        // the word, "4".
        for (std::size_t at = 1; at < arg.size(); ++at) {
            const auto spec = std::find_if(kOptions.begin(), kOptions.end(), [&](const auto& o) {
                // Options with no short name hold 0 here; without the first test a zero character
                // in the word would match one of them.
                return o.shortName != 0 && o.shortName == arg[at];
            });
            if (spec == kOptions.end()) {
                error = "unknown option '-" + ShownText(std::string_view(&arg[at], 1)) + "'";
                return false;
            }
            GivenOption given{&*spec, std::string("-") + spec->shortName, {}};
            if (spec->valueName != nullptr) {
                // With nothing left in the word ("-j" or "-qj"), nullopt sends TakeValue to the
                // next word.
                if (!TakeValue(at + 1 < arg.size() ? std::optional(arg.substr(at + 1))
                                                   : std::nullopt,
                               args, i, given, error)) {
                    return false;
                }
                options.push_back(std::move(given));
                // The rest of this word, if any, was the value and must not be read as more
                // options.
                break;
            }
            options.push_back(std::move(given));
        }
    }
    return true;
}

} // namespace

bool CliAsksForJson(std::span<const std::string> args) {
    std::vector<GivenOption> options;
    std::vector<std::string> words;
    std::string error;
    // The result is ignored on purpose. "--json --bogus" counts as asking for JSON, while "--bogus
    // --json" does not, as reading stops at the unknown option. A "--json" after "--" is an
    // operand and does not count either.
    SplitWords(args, options, words, error); // the options before a mistake are read all the same
    return std::any_of(options.begin(), options.end(),
                       [](const GivenOption& option) { return option.spec->id == OptionId::Json; });
}

std::optional<CliArguments> ParseCliArguments(std::span<const std::string> args,
                                              std::string& error) {
    CliArguments parsed;
    std::vector<GivenOption> options;
    std::vector<std::string> words;
    if (!SplitWords(args, options, words, error)) {
        return std::nullopt;
    }
    // Whether the option was given cannot be told from the value for --seconds: "--seconds 10"
    // equals the default, yet is still a mistake without --discover.
    bool jobsGiven = false;
    bool secondsGiven = false;
    // Kept aside and not put into parsed.action at once, so that --discover cannot override --help
    // or --version.
    bool discover = false;
    for (const GivenOption& option : options) {
        switch (option.spec->id) {
        case OptionId::Help:
            parsed.action = CliArguments::Action::Help;
            break;
        case OptionId::Version:
            // Help wins over version in either order: "-V -h" overwrites the action, "-h -V"
            // leaves it.
            if (parsed.action != CliArguments::Action::Help) {
                parsed.action = CliArguments::Action::Version;
            }
            break;
        case OptionId::Quiet:
        case OptionId::Verbose: {
            const CliVerbosity wanted =
                option.spec->id == OptionId::Quiet ? CliVerbosity::Quiet : CliVerbosity::Verbose;
            // Repeating the same one is allowed; only the opposite one is refused.
            if (parsed.verbosity != CliVerbosity::Normal && parsed.verbosity != wanted) {
                error = "--quiet and --verbose cannot go together";
                return std::nullopt;
            }
            parsed.verbosity = wanted;
            break;
        }
        case OptionId::Adapter: {
            const std::optional<Ipv4> adapter = ParseIpv4(option.value);
            if (!adapter) {
                error = option.name + ": '" + ShownText(option.value) +
                        "' is not an IPv4 address: four decimal parts of 0 to 255 expected";
                return std::nullopt;
            }
            // Checked before adding, so the list can reach the limit but not pass it. An address
            // given twice counts twice.
            if (parsed.adapters.size() == static_cast<std::size_t>(kMaxLocalAddresses)) {
                error = "at most " + std::to_string(kMaxLocalAddresses) + " adapters can be named";
                return std::nullopt;
            }
            parsed.adapters.push_back(*adapter);
            break;
        }
        case OptionId::Batch:
            parsed.batchFile = option.value;
            // An empty name has to be refused here, because IsBatch() takes an empty batchFile to
            // mean that --batch was not given. When --batch is repeated, the last name stands.
            if (parsed.batchFile.empty()) {
                error = "--batch needs a file name, or '-' for standard input";
                return std::nullopt;
            }
            break;
        case OptionId::Jobs: {
            // The range starts at 1, so "--jobs 0" is refused and 0 in parsed.jobs keeps its
            // meaning of not given.
            const auto jobs = ParseNumber(option.value, 1, kMaxBatchJobs);
            if (!jobs) {
                error = "--jobs: '" + ShownText(option.value) + "' is not a number from 1 to " +
                        std::to_string(kMaxBatchJobs);
                return std::nullopt;
            }
            parsed.jobs = static_cast<int>(*jobs);
            jobsGiven = true;
            break;
        }
        case OptionId::Seconds: {
            const auto seconds = ParseNumber(option.value, 1, kMaxDiscoverSeconds);
            if (!seconds) {
                error = "--seconds: '" + ShownText(option.value) + "' is not a number from 1 to " +
                        std::to_string(kMaxDiscoverSeconds);
                return std::nullopt;
            }
            parsed.seconds = static_cast<int>(*seconds);
            secondsGiven = true;
            break;
        }
        case OptionId::Json:
            parsed.json = true;
            break;
        case OptionId::Discover:
            discover = true;
            break;
        }
    }
    if (parsed.action != CliArguments::Action::Assign && !words.empty()) {
        // As with any other program that shows its help or version: nothing else goes with it.
        error = "unexpected argument '" + ShownText(words[0]) + "'";
        return std::nullopt;
    }
    // Leaves before the rules on combinations, so "--help --seconds 5" shows the help. The values
    // were checked in the loop all the same: "--help --jobs 0" is an error.
    if (parsed.action != CliArguments::Action::Assign) {
        return parsed;
    }
    if (secondsGiven && !discover) {
        error = "--seconds goes with --discover";
        return std::nullopt;
    }
    if (discover) {
        // Comes before the test of --jobs, whose advice to add --batch would only lead to this
        // refusal.
        if (parsed.IsBatch()) {
            error = "--discover and --batch cannot go together";
            return std::nullopt;
        }
        if (jobsGiven) {
            error = "--jobs goes with --batch";
            return std::nullopt;
        }
        if (!words.empty()) {
            error = "unexpected argument '" + ShownText(words[0]) +
                    "': --discover lists devices, it gives none an address";
            return std::nullopt;
        }
        parsed.action = CliArguments::Action::Discover;
        return parsed;
    }
    if (parsed.IsBatch()) {
        if (!words.empty()) {
            error = "unexpected argument '" + ShownText(words[0]) +
                    "': with --batch the devices come from the list";
            return std::nullopt;
        }
        // mac and ip stay at their defaults here, as the list supplies them; callers must ask
        // IsBatch() before using either.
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
    const std::optional<Ipv4> ip = ParseIpv4(words[1]);
    if (!ip) {
        error = "'" + ShownText(words[1]) +
                "' is not an IPv4 address: four decimal parts of 0 to 255 expected";
        return std::nullopt;
    }
    if (words.size() > 2) {
        error = "unexpected argument '" + ShownText(words[2]) + "'";
        return std::nullopt;
    }
    parsed.mac = mac.address;
    parsed.ip = *ip;
    return parsed;
}

// The privileges note continues the line that ends in "printing every step. ", and must itself end
// in a line break for the list of operands to start on its own line. The limits stand here as
// plain numbers, such as 600 and 10 for --seconds: a change to kMaxDiscoverSeconds or
// kDefaultDiscoverSeconds must be made here too.
std::string CliUsage() {
    return std::string(
               "usage: quillon-cli [options] <mac> <ip>\n"
               "       quillon-cli [options] --batch <file>\n"
               "       quillon-cli [-a ADDR] [--seconds N] [--json] --discover\n"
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
           "  --discover          lists the devices on the adapters' links (or on those of -a):\n"
           "                      sweeps each subnet, then listens --seconds for devices that\n"
           "                      power on, probe or ask DHCP for an address (root and the\n"
           "                      members of the tools' group; others get the sweep only):\n"
           "                      MAC, address, adapter, how heard, host name, maker\n"
           "  --seconds N         how long --discover listens after its sweep (1 to 600;\n"
           "                      default 10)\n"
           "  -j, --jobs N        devices of a batch run at the same time (1 to 256; default:\n"
           "                      every device, at most 128)\n"
           "  --json              results as JSON, one object a line: one per device (outcome,\n"
           "                      adapters tried, status lines ...), then a summary; see\n"
           "                      quillon-cli(1)\n"
           "  -q, --quiet         only the outcome and errors\n"
           "  -v, --verbose       also each tool's command line and what the kernel answered\n"
           "  -h, --help          shows this text\n"
           "  -V, --version       shows the version\n"
           "Options may be shortened and combined as in other tools: -j4, -qa192.0.2.1,\n"
           "--jobs=4, --verb; '--' ends them.\n"
           "Exit status: 0 assigned (every device of a batch); 1 not assigned (address in use,\n"
           "no answer, network failure; in a batch: at least one device); 2 bad arguments or a\n"
           "bad list, nothing done; 3 not ready (a tool or a local address missing, the tools\n"
           "cannot change the tables, host name unreadable), nothing done; 130 interrupted by\n"
           "Ctrl+C, after the clean-up (on Windows Ctrl+Break too; on Linux 128 + the\n"
           "signal's number: 129 a hang-up, 143 SIGTERM). --discover: 0 devices found,\n"
           "1 none, 2 bad arguments, 3 no adapter to sweep or the tables unreadable.\n";
}

std::string CliVersion() {
    // Carries its own line break, since RunCli writes the text with fputs, which adds none.
    return std::string("quillon-cli ") + QUILLON_VERSION + "\n";
}
