/*
 * Turns the text of a batch list into devices and mistakes, and loads that text from a file or
 * standard input within fixed limits. ListReader walks the text line by line, cuts comments,
 * splits fields and reads their values, and keeps a device only if its line gave no mistake.
 * RepeatCheck remembers the MACs and addresses of earlier lines, so lines have to reach it in
 * order. CheckBatchDevices runs the same check on devices that were never text. Fields are views
 * into the caller's text, while devices and messages own their data.
 */
#include "assign/batch_list.h"

#include "assign/mac_address.h"
#include "base/shown_text.h"
#include "net/neighbour_table.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <system_error>

namespace {

// Blanks around fields, and the carriage return of lines that end in CR LF.
constexpr std::string_view kBlanks = " \t\r";
// Left in place, these bytes would become part of the first field, and a header or MAC there would
// not be recognised.
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

std::string_view Trim(std::string_view text) {
    const std::size_t first = text.find_first_not_of(kBlanks);
    if (first == std::string_view::npos) {
        return {};
    }
    // The last non-blank exists because a first one was found. For " a b\t" the two are at 1 and
    // 3, which gives a length of 3.
    return text.substr(first, text.find_last_not_of(kBlanks) - first + 1);
}

// A field as the list gave it, quoted and made safe to print (see ShownText), so that a
// list of binary junk cannot drive the terminal.
std::string Shown(std::string_view field) {
    return "'" + ShownText(field) + "'";
}

// The fields of one line: split at commas, trimmed, one pair of enclosing quotes removed.
std::vector<std::string_view> SplitFields(std::string_view line) {
    std::vector<std::string_view> fields;
    std::size_t start = 0;
    for (;;) {
        const std::size_t comma = line.find(',', start);
        // At the last field `comma` is npos, and substr cuts the huge count down to the rest of
        // the line. A trailing comma therefore yields one more, empty field.
        std::string_view field = Trim(line.substr(start, comma - start));
        // Commas have already split the line, so quotes do not protect one: "a,b" in quotes
        // becomes two fields, each with a stray quote. The size test keeps a lone quote from
        // counting as both ends of a pair.
        if (field.size() >= 2 && field.front() == '"' && field.back() == '"') {
            field = Trim(field.substr(1, field.size() - 2));
        }
        fields.push_back(field);
        if (comma == std::string_view::npos) {
            return fields;
        }
        start = comma + 1;
    }
}

// Texts of different length are unequal, as both ends are given to std::equal. The casts matter
// because std::tolower is undefined for a negative char.
bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) ==
               std::tolower(static_cast<unsigned char>(y));
    });
}

bool IsHeader(const std::vector<std::string_view>& fields) {
    constexpr std::array<std::string_view, 3> kNames{"mac", "ip", "adapter"};
    if (fields.size() < 2 || fields.size() > kNames.size()) {
        return false;
    }
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (!EqualsIgnoringCase(fields[i], kNames[i])) {
            return false;
        }
    }
    return true;
}

// The rule a list's devices meet together: no MAC and no address named twice.
class RepeatCheck final {
public:
    // False, with the mistake added to `errors`, when an earlier device has the MAC or the
    // address of `device` (either left out when `device` lacks it: a line that did not read).
    bool Unique(const BatchDevice& device, bool hasMac, bool hasIp,
                std::vector<BatchListError>& errors) {
        bool unique = true;
        // What did read is recorded even when the rest of the line is bad, so a later line that
        // repeats it is still reported.
        if (hasMac) {
            unique = Unique(device.line, "MAC " + MacText(device.mac), m_macLines, errors);
        }
        if (hasIp) {
            // The call stands before `&& unique` so that it runs even after a repeated MAC; a line
            // that repeats both gets two mistakes.
            unique = Unique(device.line, "address " + FormatIpv4(device.ip), m_ipLines, errors) &&
                     unique;
        }
        return unique;
    }

private:
    static bool Unique(int number, const std::string& what, std::map<std::string, int>& seen,
                       std::vector<BatchListError>& errors) {
        const auto [at, inserted] = seen.emplace(what, number);
        if (!inserted) {
            errors.push_back({number, what + " is already on line " + std::to_string(at->second)});
        }
        return inserted;
    }

    std::map<std::string, int> m_macLines;
    std::map<std::string, int> m_ipLines;
};

class ListReader final {
public:
    // Good for one call per reader, since the result is moved out and the repeat check keeps its
    // entries.
    BatchList Read(std::string_view text) {
        if (text.starts_with(kByteOrderMark)) {
            text.remove_prefix(kByteOrderMark.size());
        }
        int number = 0;
        std::size_t start = 0;
        // A newline at the very end starts no further line. Blank and comment lines still count,
        // so the numbers match what an editor shows.
        while (start < text.size()) {
            std::size_t end = text.find('\n', start);
            if (end == std::string_view::npos) {
                end = text.size();
            }
            ReadLine(++number, text.substr(start, end - start));
            start = end + 1;
        }
        // Reached with no mistakes by an empty text, one of comments alone, or one with just a
        // header. When lines were refused, their own mistakes say enough.
        if (m_list.devices.empty() && m_list.errors.empty()) {
            m_list.errors.push_back({0, "the list names no device (one 'mac,ip' a line)"});
        }
        return std::move(m_list);
    }

private:
    void ReadLine(int number, std::string_view line) {
        // The comment is cut before the fields are split, so a `#` inside quotes starts one too.
        line = Trim(line.substr(0, line.find('#')));
        if (line.empty()) {
            return;
        }
        const std::vector<std::string_view> fields = SplitFields(line);
        const bool first = !m_sawEntry;
        // Set before the line is judged: a malformed line also counts as the first entry, and a
        // header after it is a mistake.
        m_sawEntry = true;
        if (IsHeader(fields)) {
            if (!first) {
                Error(number, "the header line 'mac,ip[,adapter]' may only come first");
            }
            return;
        }
        if (fields.size() < 2 || fields.size() > 3) {
            Error(number, "expected 'mac,ip' or 'mac,ip,adapter', found " +
                              std::to_string(fields.size()) +
                              (fields.size() == 1 ? " field" : " fields"));
            return;
        }

        BatchDevice device;
        device.line = number;
        bool good = true;
        // A bad field does not end the checks; `good` collects the verdict, so one line can report
        // its MAC, address and adapter together.
        const MacEntry mac = ReadMacEntry(fields[0]);
        if (mac.refusal == MacRefusal::None) {
            device.mac = mac.address;
        } else {
            Error(number, Shown(fields[0]) + " " + std::string(MacRefusalReason(mac.refusal)));
            good = false;
        }
        const std::optional<Ipv4> ip = ParseIpv4(fields[1]);
        if (ip) {
            device.ip = *ip;
        } else {
            Error(number, Shown(fields[1]) + " is not an IPv4 address: four decimal parts of 0 "
                                             "to 255 expected");
            good = false;
        }
        // An empty third field, as in `mac,ip,`, leaves `adapter` unset just as a line of two
        // fields does.
        if (fields.size() == 3 && !fields[2].empty()) {
            device.adapter = ParseIpv4(fields[2]);
            if (!device.adapter) {
                Error(number, "adapter " + Shown(fields[2]) +
                                  " is not an IPv4 address: four decimal parts of 0 to 255 "
                                  "expected");
                good = false;
            }
        }
        // Unique comes first in the `&&` so that it also runs for a line already found bad.
        good = m_repeats.Unique(device, mac.refusal == MacRefusal::None, ip.has_value(),
                                m_list.errors) &&
               good;
        if (good) {
            m_list.devices.push_back(device);
        }
    }

    void Error(int number, std::string message) {
        m_list.errors.push_back({number, std::move(message)});
    }

    BatchList m_list;
    RepeatCheck m_repeats;
    bool m_sawEntry = false;
};

} // namespace

BatchList ParseBatchList(std::string_view text) {
    return ListReader().Read(text);
}

BatchList CheckBatchDevices(std::span<const BatchDevice> devices) {
    BatchList list;
    RepeatCheck repeats;
    for (const BatchDevice& device : devices) {
        // The first device with a MAC or address is kept and later ones are left out. A device
        // left out still has its other value recorded.
        if (repeats.Unique(device, true, true, list.errors)) {
            list.devices.push_back(device);
        }
    }
    return list;
}

// `error` must be empty on entry: it is not cleared here, the read loop runs only while it is
// empty, and it decides the result.
std::optional<std::string> ReadBatchListFile(const std::string& name, std::string& error) {
    const bool standardInput = name == "-";
    if (!standardInput) {
        std::error_code statusError;
        const std::filesystem::file_status status = std::filesystem::status(name, statusError);
        // A status that cannot be had is no refusal here; fopen below then decides, and errno
        // gives the reason.
        if (!statusError && !std::filesystem::is_regular_file(status) &&
            !std::filesystem::is_fifo(status)) {
            error = "not a regular file or a pipe";
            return std::nullopt;
        }
    }
    std::FILE* file = standardInput ? stdin : std::fopen(name.c_str(), "rb");
    if (file == nullptr) {
        error = std::strerror(errno);
        return std::nullopt;
    }
    std::string text;
    std::size_t lines = 0;
    char buffer[4096];
    std::size_t n = 0;
    while (error.empty() && (n = std::fread(buffer, 1, sizeof buffer, file)) > 0) {
        lines += static_cast<std::size_t>(std::count(buffer, buffer + n, '\n'));
        text.append(buffer, n);
        // Checked after each chunk, so the text passes the limit by at most one buffer before
        // reading ends. Exactly 16 MiB is still accepted.
        if (text.size() > kBatchListMostBytes) {
            error = "larger than 16 MiB";
        } else if (lines > kBatchListMostLines ||
                   (lines == kBatchListMostLines && text.back() != '\n')) {
            error = "more than " + std::to_string(kBatchListMostLines) + " lines";
        }
    }
    // fread returns 0 both at the end and on failure, and ferror tells them apart. errno is read
    // before fclose, which may change it.
    if (error.empty() && std::ferror(file) != 0) {
        error = std::strerror(errno);
    }
    if (!standardInput) {
        std::fclose(file);
    }
    return error.empty() ? std::optional(std::move(text)) : std::nullopt;
}
