#include "net/maker_registry.h"

#include "net/packed_bytes.h"

#include <algorithm>
#include <cstdio>
#include <map>

namespace {

// Far above the largest file (oui.csv, 3 MB in 2022): a file beyond it is not the registry.
constexpr std::uintmax_t kMostRegistryFileBytes = 64u << 20;

// The first fields of each row of a CSV text: fields split at commas, a quoted field taken
// whole (commas and line ends included) with "" read as one quotation mark. Built for the
// registry's 46,000 rows: each field is copied in runs, and the fields not asked for are
// skipped without being copied.
class CsvReader final {
public:
    explicit CsvReader(std::string_view text) : m_text(text) {}

    // Fills `fields` with the next row's first fields (those the row lacks are empty) and skips
    // the rest of it; false at the end of the text.
    template <std::size_t N> bool NextRow(std::array<std::string, N>& fields) {
        if (m_at >= m_text.size()) {
            return false;
        }
        bool rowEnded = false;
        for (std::string& field : fields) {
            field.clear();
            if (!rowEnded) {
                rowEnded = ReadField(field);
            }
        }
        if (!rowEnded) {
            SkipRow();
        }
        return true;
    }

private:
    // Reads one field into `field`; true when the row ended with it.
    bool ReadField(std::string& field) {
        bool quoted = false;
        while (m_at < m_text.size()) {
            if (quoted) {
                const std::size_t quote = Find("\"");
                field.append(m_text.substr(m_at, quote - m_at));
                m_at = quote + 1;
                if (m_at < m_text.size() && m_text[m_at] == '"') {
                    field += '"'; // a doubled quotation mark
                    ++m_at;
                } else {
                    quoted = false;
                }
                continue;
            }
            const std::size_t stop = Find("\",\r\n");
            field.append(m_text.substr(m_at, stop - m_at));
            m_at = stop + 1;
            if (stop >= m_text.size() || m_text[stop] == '\n') {
                return true;
            }
            if (m_text[stop] == ',') {
                return false;
            }
            quoted = m_text[stop] == '"'; // a carriage return is dropped
        }
        return true;
    }

    void SkipRow() {
        bool quoted = false;
        while (m_at < m_text.size()) {
            const std::size_t stop = Find(quoted ? "\"" : "\"\n");
            m_at = stop + 1;
            if (stop < m_text.size() && m_text[stop] == '\n') {
                return;
            }
            quoted = !quoted;
        }
    }

    // Where the next of `characters` is from here on; the text's size when none is.
    std::size_t Find(std::string_view characters) const {
        return std::min(m_text.find_first_of(characters, m_at), m_text.size());
    }

    std::string_view m_text;
    std::size_t m_at = 0;
};

std::string_view Trimmed(std::string_view text) {
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    while (!text.empty() && blank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && blank(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

// The block an assignment names: its hexadecimal digits as a number, and its length in bits.
bool ReadAssignment(std::string_view digits, std::uint64_t& prefix, int& bits) {
    if (digits.size() != 6 && digits.size() != 7 && digits.size() != 9) {
        return false;
    }
    prefix = 0;
    for (const char c : digits) {
        int value = 0;
        if (c >= '0' && c <= '9') {
            value = c - '0';
        } else if (c >= 'A' && c <= 'F') {
            value = c - 'A' + 10;
        } else if (c >= 'a' && c <= 'f') {
            value = c - 'a' + 10;
        } else {
            return false;
        }
        prefix = prefix << 4 | static_cast<std::uint64_t>(value);
    }
    bits = static_cast<int>(digits.size()) * 4;
    return true;
}

bool LocallyAdministered(const MacAddress& mac) {
    return (mac[0] & 0x02) != 0;
}

// The whole of a file, in one read; false when it cannot be opened or read to its end.
bool ReadFile(const std::filesystem::path& path, std::string& text) {
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(path, error);
    if (error || size > kMostRegistryFileBytes) {
        return false;
    }
    std::FILE* file = std::fopen(path.string().c_str(), "rb");
    if (file == nullptr) {
        return false;
    }
    text.resize(static_cast<std::size_t>(size));
    const std::size_t read = std::fread(text.data(), 1, text.size(), file);
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    text.resize(read); // a file cut short since its size was taken gives what it held
    return !failed;
}

} // namespace

std::size_t MakerRegistry::AddCsv(std::string_view text) {
    CsvReader reader(text);
    std::array<std::string, 3> fields; // registry, assignment, holder's name
    std::size_t taken = 0;
    while (reader.NextRow(fields)) {
        std::uint64_t prefix = 0;
        int bits = 0;
        if (!ReadAssignment(Trimmed(fields[1]), prefix, bits)) {
            continue;
        }
        const std::string_view name = Trimmed(fields[2]);
        if (name.empty()) {
            continue;
        }
        const auto size = std::find(kBlockBits.begin(), kBlockBits.end(), bits);
        m_blocks[static_cast<std::size_t>(size - kBlockBits.begin())].push_back(
            {prefix, static_cast<std::uint32_t>(m_names.size()),
             static_cast<std::uint32_t>(name.size())});
        m_names += name;
        ++taken;
    }
    SortBlocks();
    return taken;
}

void MakerRegistry::SortBlocks() {
    for (std::vector<Block>& blocks : m_blocks) {
        std::stable_sort(blocks.begin(), blocks.end(),
                         [](const Block& a, const Block& b) { return a.prefix < b.prefix; });
        blocks.erase(
            std::unique(blocks.begin(), blocks.end(),
                        [](const Block& a, const Block& b) { return a.prefix == b.prefix; }),
            blocks.end());
    }
}

// The packed table, before PackBytes: the holders' names, each once and sorted (so that names
// alike lie together, where packing finds their repeats), then the blocks of each size of
// kBlockBits in turn, each as the step from the block before and its holder's place among the
// names. Numbers are written as PackBytes writes the size.
namespace {

constexpr char kPackedTableMark[] = "quillon-makers 1\n";
// Far above the registry's 700 KB of names and blocks.
constexpr std::size_t kMostUnpackedBytes = 16u << 20;

} // namespace

std::string MakerRegistry::Packed() const {
    std::map<std::string_view, std::uint64_t> places; // each name once, sorted
    for (const std::vector<Block>& blocks : m_blocks) {
        for (const Block& block : blocks) {
            places.emplace(std::string_view(m_names).substr(block.nameAt, block.nameSize), 0);
        }
    }
    std::string table;
    AppendBase128(table, places.size());
    std::uint64_t place = 0;
    for (auto& [name, at] : places) {
        at = place++;
        // Ended by a zero byte rather than led by its size: names alike then have alike bytes
        // around them too, and pack better. A zero byte within a name reads as a space.
        const std::size_t start = table.size();
        table += name;
        std::replace(table.begin() + static_cast<std::ptrdiff_t>(start), table.end(), '\0', ' ');
        table += '\0';
    }
    for (const std::vector<Block>& blocks : m_blocks) {
        AppendBase128(table, blocks.size());
        std::uint64_t previous = 0;
        for (const Block& block : blocks) {
            AppendBase128(table, block.prefix - previous);
            previous = block.prefix;
            AppendBase128(
                table, places.at(std::string_view(m_names).substr(block.nameAt, block.nameSize)));
        }
    }
    return kPackedTableMark + PackBytes(table);
}

bool MakerRegistry::AddPacked(std::string_view packed) {
    const std::string_view mark = kPackedTableMark;
    if (packed.substr(0, mark.size()) != mark) {
        return false;
    }
    const std::optional<std::string> unpacked =
        UnpackBytes(packed.substr(mark.size()), kMostUnpackedBytes);
    if (!unpacked) {
        return false;
    }
    std::string_view in = *unpacked;

    // Read into copies, so that a damaged table adds nothing.
    std::string names = m_names;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> places; // where each name is in names
    std::uint64_t count = 0;
    if (!ReadBase128(in, count) || count > in.size()) {
        return false;
    }
    for (std::uint64_t i = 0; i < count; ++i) {
        const std::size_t size = in.find('\0');
        if (size == 0 || size == std::string_view::npos) {
            return false;
        }
        places.emplace_back(static_cast<std::uint32_t>(names.size()),
                            static_cast<std::uint32_t>(size));
        names += in.substr(0, size);
        in.remove_prefix(size + 1);
    }
    std::array<std::vector<Block>, kBlockBits.size()> added;
    for (std::size_t size = 0; size < kBlockBits.size(); ++size) {
        const std::uint64_t limit = std::uint64_t{1} << kBlockBits[size];
        if (!ReadBase128(in, count) || count > in.size()) {
            return false;
        }
        std::uint64_t prefix = 0;
        for (std::uint64_t i = 0; i < count; ++i) {
            std::uint64_t step = 0;
            std::uint64_t place = 0;
            if (!ReadBase128(in, step) || !ReadBase128(in, place) || step >= limit - prefix ||
                place >= places.size()) {
                return false;
            }
            prefix += step;
            const auto& [nameAt, nameSize] = places[static_cast<std::size_t>(place)];
            added[size].push_back({prefix, nameAt, nameSize});
        }
    }
    if (!in.empty()) {
        return false;
    }
    m_names = std::move(names);
    for (std::size_t size = 0; size < kBlockBits.size(); ++size) {
        m_blocks[size].insert(m_blocks[size].end(), added[size].begin(), added[size].end());
    }
    SortBlocks();
    return true;
}

MakerLookup MakerRegistry::Lookup(const MacAddress& mac) const {
    if (LocallyAdministered(mac)) {
        return {MakerKnowledge::LocallyAdministered, {}};
    }
    if (Size() == 0) {
        return {MakerKnowledge::RegistryMissing, {}};
    }
    const std::uint64_t number = MacNumber(mac);
    for (std::size_t size = 0; size < kBlockBits.size(); ++size) {
        const std::vector<Block>& blocks = m_blocks[size];
        const std::uint64_t prefix = number >> (48 - kBlockBits[size]);
        const auto found =
            std::lower_bound(blocks.begin(), blocks.end(), prefix,
                             [](const Block& block, std::uint64_t p) { return block.prefix < p; });
        if (found != blocks.end() && found->prefix == prefix) {
            return {MakerKnowledge::Named,
                    std::string_view(m_names).substr(found->nameAt, found->nameSize)};
        }
    }
    return {MakerKnowledge::Unlisted, {}};
}

std::size_t MakerRegistry::Size() const {
    std::size_t size = 0;
    for (const std::vector<Block>& blocks : m_blocks) {
        size += blocks.size();
    }
    return size;
}

MakerRegistry ReadMakerRegistry(const std::filesystem::path& folder) {
    MakerRegistry registry;
    for (const char* name : kMakerRegistryFiles) {
        std::string text;
        if (ReadFile(folder / name, text)) {
            registry.AddCsv(text);
        } // else the package is missing, or an older one without this file
    }
    return registry;
}
