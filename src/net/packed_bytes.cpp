/*
 * Packs bytes as their base-128 size followed by tokens, each either a run of literal bytes or a
 * copy of bytes that stand earlier in the output, and unpacks them again. The packer finds copies
 * through hash chains of earlier places; the unpacker needs no such tables and rebuilds the text
 * from its own output. Both directions share the constants below, so changing a length limit
 * changes the format.
 */
#include "net/packed_bytes.h"

#include <array>
#include <cstdint>
#include <vector>

namespace {

// A token below 0x80 is a run of token + 1 bytes, so 1 to 128; one from 0x80 up is a copy of 4 to
// 131 bytes, followed by a two-byte distance, low byte first.
constexpr std::size_t kShortestCopy = 4;
constexpr std::size_t kLongestCopy = kShortestCopy + 0x7F;
constexpr std::size_t kLongestRun = 0x80;
constexpr std::size_t kFarthestBack = 0xFFFF;
// How many earlier places with the same first bytes the packer tries for each copy: more finds
// a little longer copies, slower.
constexpr int kPlacesTried = 64;
constexpr unsigned kHashBits = 16;

unsigned HashAt(std::string_view bytes, std::size_t at) {
    std::uint32_t word = 0;
    for (std::size_t i = 0; i < kShortestCopy; ++i) {
        word = (word << 8) | static_cast<unsigned char>(bytes[at + i]);
    }
    // The product wraps at 32 bits and its top 16 index the 65536 heads in `last`.
    return (word * 2654435761u) >> (32 - kHashBits);
}

} // namespace

void AppendBase128(std::string& out, std::uint64_t number) {
    // Seven bits a byte, lowest first, the high bit meaning more follow: 300 gives AC 02.
    while (number >= 0x80) {
        out += static_cast<char>((number & 0x7F) | 0x80);
        number >>= 7;
    }
    out += static_cast<char>(number);
}

bool ReadBase128(std::string_view& in, std::uint64_t& number) {
    number = 0;
    // False when the input ends, or ten bytes pass, without a closing byte; the bytes read are
    // gone from `in` either way.
    for (int shift = 0; shift < 64 && !in.empty(); shift += 7) {
        const auto byte = static_cast<unsigned char>(in.front());
        in.remove_prefix(1);
        number |= static_cast<std::uint64_t>(byte & 0x7F) << shift;
        if ((byte & 0x80) == 0) {
            return true;
        }
    }
    return false;
}

std::string PackBytes(std::string_view bytes) {
    std::string out;
    AppendBase128(out, bytes.size());

    // For each hash of kShortestCopy bytes the last place it was seen, and for each place the
    // one before it with the same hash: the chains the packer walks back along.
    constexpr std::size_t kNowhere = SIZE_MAX;
    std::vector<std::size_t> last(std::size_t{1} << kHashBits, kNowhere);
    std::vector<std::size_t> before(bytes.size(), kNowhere);
    const auto remember = [&](std::size_t at) {
        // The last three places have too few bytes to hash and stay out of the chains.
        if (at + kShortestCopy <= bytes.size()) {
            const unsigned hash = HashAt(bytes, at);
            before[at] = last[hash];
            last[hash] = at;
        }
    };

    std::size_t runStart = 0; // the first byte not yet written
    const auto writeRun = [&](std::size_t end) {
        while (runStart < end) {
            const std::size_t length = std::min(end - runStart, kLongestRun);
            out += static_cast<char>(length - 1);
            out.append(bytes.substr(runStart, length));
            runStart += length;
        }
    };

    std::size_t at = 0;
    while (at < bytes.size()) {
        std::size_t bestLength = 0;
        std::size_t bestBack = 0;
        if (at + kShortestCopy <= bytes.size()) {
            std::size_t place = last[HashAt(bytes, at)];
            // A chain runs from the nearest place to farther ones, so the first place too far back
            // ends the search.
            for (int tried = 0;
                 place != kNowhere && at - place <= kFarthestBack && tried < kPlacesTried;
                 ++tried, place = before[place]) {
                std::size_t length = 0;
                const std::size_t most = std::min(kLongestCopy, bytes.size() - at);
                // Different bytes can share a hash, so the comparison starts from the first byte.
                // It may run past `at`, which makes an overlapping copy.
                while (length < most && bytes[place + length] == bytes[at + length]) {
                    ++length;
                }
                if (length > bestLength) {
                    bestLength = length;
                    bestBack = at - place;
                }
            }
        }
        // The byte stays pending, as `runStart` does not move, and goes out with the next run.
        if (bestLength < kShortestCopy) {
            remember(at);
            ++at;
            continue;
        }
        // Pending literals go first, since the distance counts back from the end of the output.
        // "abcabcabc" becomes 09, 02 "abc", 82 03 00: six bytes copied from three back.
        writeRun(at);
        out += static_cast<char>(0x80 + (bestLength - kShortestCopy));
        out += static_cast<char>(bestBack & 0xFF);
        out += static_cast<char>(bestBack >> 8);
        for (std::size_t i = 0; i < bestLength; ++i) {
            remember(at + i);
        }
        at += bestLength;
        runStart = at;
    }
    writeRun(bytes.size());
    return out;
}

std::optional<std::string> UnpackBytes(std::string_view packed, std::size_t mostBytes) {
    std::uint64_t size = 0;
    // The claimed size is held to `mostBytes` before it is used to reserve memory.
    if (!ReadBase128(packed, size) || size > mostBytes) {
        return std::nullopt;
    }
    std::string out;
    out.reserve(static_cast<std::size_t>(size));
    while (!packed.empty()) {
        const auto token = static_cast<unsigned char>(packed.front());
        packed.remove_prefix(1);
        if (token < 0x80) {
            const std::size_t length = std::size_t{token} + 1;
            // `out` never grows past `size`, so the subtraction cannot wrap.
            if (packed.size() < length || size - out.size() < length) {
                return std::nullopt;
            }
            out.append(packed.substr(0, length));
            packed.remove_prefix(length);
            continue;
        }
        const std::size_t length = std::size_t{token} - 0x80 + kShortestCopy;
        if (packed.size() < 2) {
            return std::nullopt;
        }
        const std::size_t back = static_cast<unsigned char>(packed[0]) |
                                 std::size_t{static_cast<unsigned char>(packed[1])} << 8;
        packed.remove_prefix(2);
        // The distance must land on a byte already written.
        if (back == 0 || back > out.size() || size - out.size() < length) {
            return std::nullopt;
        }
        // Byte by byte: a copy that overlaps what it makes repeats it.
        for (std::size_t i = 0; i < length; ++i) {
            out += out[out.size() - back];
        }
    }
    // Tokens that end short of the announced size give nothing.
    if (out.size() != size) {
        return std::nullopt;
    }
    return out;
}
