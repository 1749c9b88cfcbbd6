// A record of the run journal, as anyone who could write to its directory may have left it.
#include "assign/run_journal.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    if (const std::optional<RunRecord> record = ParseRunRecord(text)) {
        // A record that is accepted is written back as one that reads the same.
        if (ParseRunRecord(FormatRunRecord(*record)) != record) {
            __builtin_trap();
        }
    }
    return 0;
}
