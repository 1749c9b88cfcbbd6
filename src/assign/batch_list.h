#pragma once

#include "net/address_text.h"

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// The most a batch list may hold; a longer one is refused before it is read whole.
inline constexpr std::size_t kBatchListMostBytes = std::size_t{16} << 20;
inline constexpr std::size_t kBatchListMostLines = 100000;

// One device of a batch list: a line `mac,ip` or `mac,ip,adapter`, read into values once.
struct BatchDevice {
    int line = 0;                // where the list names it, counted from 1
    MacAddress mac{};            // the device's hardware address, a valid one
    Ipv4 ip = 0;                 // the wanted address
    std::optional<Ipv4> adapter; // the only adapter address to try; none: every one
};

// A mistake in the list; `line` 0 when it concerns the list as a whole.
struct BatchListError {
    int line = 0;
    std::string message;
};

struct BatchList {
    std::vector<BatchDevice> devices;
    std::vector<BatchListError> errors; // in line order; the list is usable only when empty
};

// Reads a whole batch list. One device a line, fields separated by commas and trimmed of
// blanks, optionally in double quotes (as spreadsheets write them). `#` starts a comment that
// runs to the end of its line; blank lines are skipped; the first line that is neither may be
// the header `mac,ip` or `mac,ip,adapter`. An empty adapter field means every adapter.
// Every line is checked, so that one pass names every mistake: malformed fields, a wrong
// number of fields, and a MAC or an address already named on an earlier line. A list without
// any device is a mistake too.
BatchList ParseBatchList(std::string_view text);

// Checks devices already read into values (the device window's picks) as ParseBatchList checks
// a list's lines together: a MAC or an address that an earlier device has is a mistake on the
// later device's `line`. An empty list is no mistake here: the caller says what it lacks.
BatchList CheckBatchDevices(std::span<const BatchDevice> devices);

// The whole of a batch list file, or of standard input for "-"; nothing, with `error` set, when
// it cannot be read or is beyond the limits of a batch list. Only a regular file, a pipe or
// standard input is read, and reading stops at the first byte past a limit, so that a device
// file such as /dev/zero is refused at once and nothing grows without bound.
std::optional<std::string> ReadBatchListFile(const std::string& name, std::string& error);
