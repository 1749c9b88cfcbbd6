/*
 * Turns heard network events into single lines of text and back. HeardLineText writes a kind word
 * and then the fields, separated by single spaces; ParseHeardLine splits a line, chooses a parser
 * by its first word and lets one FieldReader take the other fields in the order they were written.
 * A failure sticks in the reader, so a parser can read straight through and check at the end.
 * Field order and words must therefore change on both sides together.
 */
#include "net/heard_line.h"

#include <array>
#include <limits>
#include <vector>

namespace {

constexpr std::size_t kLongestText = 255; // a DHCP option's most
// The parentheses around max keep a macro of that name, as the Windows headers define, from
// expanding here.
constexpr std::uint32_t kMostNumber = (std::numeric_limits<std::uint32_t>::max)();

// Word i belongs to value i of the array that follows, for the ARP kinds as for the DHCP types
// below: insert, remove or reorder in both arrays of a pair.
constexpr std::array<std::string_view, 5> kArpKindWords = {"probe", "announcement",
                                                           "gratuitous-reply", "request", "reply"};
constexpr std::array<ArpKind, 5> kArpKinds = {ArpKind::Probe, ArpKind::Announcement,
                                              ArpKind::GratuitousReply, ArpKind::Request,
                                              ArpKind::Reply};
constexpr std::array<std::string_view, 4> kDhcpTypeWords = {"bootp", "discover", "request",
                                                            "other"};
constexpr std::array<DhcpClientMessage::Type, 4> kDhcpTypes = {
    DhcpClientMessage::Type::Bootp, DhcpClientMessage::Type::Discover,
    DhcpClientMessage::Type::Request, DhcpClientMessage::Type::Other};

// A value missing from the array gets the last word, so for DHCP types "other" has to stay last.
template <typename Value, std::size_t N>
std::string_view WordOf(const std::array<Value, N>& values,
                        const std::array<std::string_view, N>& words, Value value) {
    for (std::size_t i = 0; i < N; ++i) {
        if (values[i] == value) {
            return words[i];
        }
    }
    return words[N - 1];
}

// The reverse of WordOf, but without a fallback: an unknown word gives nothing, and the line is
// refused.
template <typename Value, std::size_t N>
std::optional<Value> ValueOf(const std::array<Value, N>& values,
                             const std::array<std::string_view, N>& words, std::string_view word) {
    for (std::size_t i = 0; i < N; ++i) {
        if (words[i] == word) {
            return values[i];
        }
    }
    return std::nullopt;
}

std::string Mac(const MacAddress& mac) {
    return FormatHardwareAddress(mac.data(), mac.size());
}

// Splits at every single space, so two spaces in a row or one at the end produce an empty field,
// which Word refuses. The result has at least one field, even for an empty line, and its views
// point into `line`, which must outlive them.
std::vector<std::string_view> Fields(std::string_view line) {
    std::vector<std::string_view> fields;
    std::size_t at = 0;
    while (true) {
        const std::size_t space = line.find(' ', at);
        // At the last field `space` is npos; the count is then huge and substr cuts it to what is
        // left.
        fields.push_back(line.substr(at, space - at));
        if (space == std::string_view::npos) {
            return fields;
        }
        at = space + 1;
    }
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1; // lower case is not what the helper writes
}

// The fields shared by every line, read one at a time; any failure sticks.
class FieldReader {
public:
    explicit FieldReader(const std::vector<std::string_view>& fields) : m_fields(fields) {}

    // An empty view comes back on failure, so the typed readers below must look at m_ok as well as
    // at the word.
    std::string_view Word() {
        if (m_next >= m_fields.size() || m_fields[m_next].empty()) {
            m_ok = false;
            return {};
        }
        return m_fields[m_next++];
    }
    // `most` must be at least 9, or the subtraction in the loop would wrap around.
    std::uint64_t Number(std::uint64_t most) {
        const std::string_view word = Word();
        std::uint64_t value = 0;
        // Digits only, no leading zero but for 0 itself, within `most`.
        if (!m_ok || (word.size() > 1 && word[0] == '0') || word.size() > 20) {
            m_ok = false;
            return 0;
        }
        for (const char c : word) {
            // Tests before multiplying, so value never overflows. With most 4294967295 and value
            // 429496729, the digit 5 passes, since (4294967295 - 5) / 10 is 429496729; the digit 6
            // fails, since the limit drops to 429496728.
            if (c < '0' || c > '9' || value > (most - static_cast<unsigned>(c - '0')) / 10) {
                m_ok = false;
                return 0;
            }
            value = value * 10 + static_cast<unsigned>(c - '0');
        }
        return value;
    }
    // Index 0 is refused; the cast loses nothing because Number is capped at 32 bits.
    unsigned Interface() {
        const auto index = static_cast<unsigned>(Number(kMostNumber));
        m_ok = m_ok && index != 0;
        return index;
    }
    MacAddress Mac() {
        const std::string_view word = Word();
        const std::optional<MacAddress> mac = m_ok ? ParseMac(word) : std::nullopt;
        m_ok = m_ok && mac && word == ::Mac(*mac); // only the form the helper writes
        return mac.value_or(MacAddress{});
    }
    Ipv4 Address() {
        const std::optional<Ipv4> address = ParseIpv4(Word());
        m_ok = m_ok && address.has_value();
        return address.value_or(0);
    }
    // The limit applies to the decoded text: 255 escaped bytes take 765 characters in the line and
    // still pass.
    std::string Text() {
        const std::optional<std::string> text = UnescapeHeardText(Word());
        m_ok = m_ok && text && text->size() <= kLongestText;
        return text.value_or(std::string());
    }
    // True when every field was read and well formed.
    bool Done() const { return m_ok && m_next == m_fields.size(); }
    bool Ok() const { return m_ok; }

private:
    // A reference, not a copy: the vector must outlive the reader.
    const std::vector<std::string_view>& m_fields;
    std::size_t m_next = 1; // the first is the line's kind
    bool m_ok = true;
};

std::optional<HeardLine> ParseListening(FieldReader& read) {
    HeardListening heard;
    heard.interfaceIndex = read.Interface();
    heard.mac = read.Mac();
    const std::string_view subnet = read.Word();
    const std::size_t slash = subnet.find('/');
    if (!read.Ok() || slash == std::string_view::npos) {
        return std::nullopt;
    }
    const std::optional<Ipv4> local = ParseIpv4(subnet.substr(0, slash));
    const std::optional<std::uint32_t> prefix = ParseNumber(subnet.substr(slash + 1), 0, 32);
    // Comparing with the number written back refuses other spellings of the prefix, such as "024"
    // for 24.
    if (!local || !prefix || subnet.substr(slash + 1) != std::to_string(*prefix)) {
        return std::nullopt;
    }
    heard.local = *local;
    heard.prefixLength = static_cast<int>(*prefix);
    return read.Done() ? std::optional<HeardLine>(heard) : std::nullopt;
}

std::optional<HeardLine> ParseArp(FieldReader& read) {
    HeardArp heard;
    heard.interfaceIndex = read.Interface();
    // An unknown word does not set the reader's failure flag, so `kind` is tested on its own once
    // the fields are read.
    const std::optional<ArpKind> kind = ValueOf(kArpKinds, kArpKindWords, read.Word());
    heard.packet.senderMac = read.Mac();
    heard.packet.senderIp = read.Address();
    heard.packet.targetMac = read.Mac();
    heard.packet.targetIp = read.Address();
    if (!kind || !read.Done()) {
        return std::nullopt;
    }
    heard.kind = *kind;
    // The operation follows from the kind: replies are replies, the rest requests.
    heard.packet.operation = *kind == ArpKind::Reply || *kind == ArpKind::GratuitousReply
                                 ? ArpPacket::Operation::Reply
                                 : ArpPacket::Operation::Request;
    // KindOfArp derives the kind again from the finished packet, which is why the operation has to
    // be set first.
    if (KindOfArp(heard.packet) != heard.kind) {
        return std::nullopt; // a kind its addresses contradict
    }
    return heard;
}

std::optional<HeardLine> ParseDhcp(FieldReader& read) {
    HeardDhcp heard;
    heard.interfaceIndex = read.Interface();
    const std::optional<DhcpClientMessage::Type> type =
        ValueOf(kDhcpTypes, kDhcpTypeWords, read.Word());
    heard.message.clientMac = read.Mac();
    heard.message.clientIp = read.Address();
    heard.message.requestedIp = read.Address();
    // The texts are untrusted in length and content; Text undoes the escapes, and "-" comes back
    // as an empty string.
    heard.message.hostName = read.Text();
    heard.message.vendorClass = read.Text();
    if (!type || !read.Done()) {
        return std::nullopt;
    }
    heard.message.type = *type;
    return heard;
}

} // namespace

// The result is never empty and holds no space or control character, so it stays one field on one
// line. "-" stands for empty text, so a text that is itself "-" is written as "%2D".
std::string EscapeHeardText(std::string_view text) {
    if (text.empty()) {
        return "-";
    }
    if (text == "-") {
        return "%2D";
    }
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string escaped;
    // The cut comes before escaping, so it never splits an escape; text beyond 255 bytes is lost.
    for (const char c : text.substr(0, kLongestText)) {
        // Unsigned, so that bytes from 0x80 up index kHex correctly: 0xE9 becomes "%E9".
        const auto byte = static_cast<unsigned char>(c);
        if (byte > ' ' && byte <= '~' && byte != '%') {
            escaped += c;
        } else {
            escaped += '%';
            escaped += kHex[byte >> 4];
            escaped += kHex[byte & 0xf];
        }
    }
    return escaped;
}

// Gives nothing for malformed input, which differs from the empty string that "-" stands for.
std::optional<std::string> UnescapeHeardText(std::string_view escaped) {
    if (escaped == "-") {
        return std::string();
    }
    if (escaped.empty()) {
        return std::nullopt;
    }
    std::string text;
    for (std::size_t at = 0; at < escaped.size(); ++at) {
        const auto byte = static_cast<unsigned char>(escaped[at]);
        if (byte <= ' ' || byte > '~') {
            return std::nullopt; // raw bytes the helper never writes
        }
        if (byte != '%') {
            text += escaped[at];
            continue;
        }
        // Both hex digits must be there: "%4" has size 2 and fails at 0 + 2 >= 2, while "%41" has
        // size 3 and passes.
        if (at + 2 >= escaped.size()) {
            return std::nullopt;
        }
        const int high = HexDigit(escaped[at + 1]);
        const int low = HexDigit(escaped[at + 2]);
        if (high < 0 || low < 0) {
            return std::nullopt;
        }
        text += static_cast<char>(high << 4 | low);
        // Skips the two digits; the loop's own step passes the percent sign.
        at += 2;
    }
    return text;
}

std::string HeardLineText(const HeardLine& heard) {
    // One overload per kind of line; std::visit does not compile if an alternative of HeardLine
    // has none.
    struct Writer {
        std::string operator()(const HeardHeader& h) const {
            return "quillon-listen " + std::to_string(h.version);
        }
        std::string operator()(const HeardListening& h) const {
            return "listening " + std::to_string(h.interfaceIndex) + " " + Mac(h.mac) + " " +
                   FormatIpv4(h.local) + "/" + std::to_string(h.prefixLength);
        }
        std::string operator()(const HeardArp& h) const {
            return "arp " + std::to_string(h.interfaceIndex) + " " +
                   std::string(WordOf(kArpKinds, kArpKindWords, h.kind)) + " " +
                   Mac(h.packet.senderMac) + " " + FormatIpv4(h.packet.senderIp) + " " +
                   Mac(h.packet.targetMac) + " " + FormatIpv4(h.packet.targetIp);
        }
        std::string operator()(const HeardDhcp& h) const {
            return "dhcp " + std::to_string(h.interfaceIndex) + " " +
                   std::string(WordOf(kDhcpTypes, kDhcpTypeWords, h.message.type)) + " " +
                   Mac(h.message.clientMac) + " " + FormatIpv4(h.message.clientIp) + " " +
                   FormatIpv4(h.message.requestedIp) + " " + EscapeHeardText(h.message.hostName) +
                   " " + EscapeHeardText(h.message.vendorClass);
        }
        std::string operator()(const HeardSwept& h) const {
            return "swept " + std::to_string(h.interfaceIndex) + " " + std::to_string(h.asked);
        }
        std::string operator()(const HeardEnd& h) const {
            return "end " + std::to_string(h.frames) + " " + std::to_string(h.ignored);
        }
    };
    return std::visit(Writer{}, heard);
}

std::optional<HeardLine> ParseHeardLine(std::string_view line) {
    // Refuses an overlong line before any memory is spent on splitting it.
    if (line.size() > kLongestHeardLine) {
        return std::nullopt;
    }
    const std::vector<std::string_view> fields = Fields(line);
    FieldReader read(fields);
    const std::string_view kind = fields[0];
    if (kind == "quillon-listen") {
        // Half of kMostNumber is 2147483647, so the version fits a 32-bit int. Any version but 0
        // is returned as read, and judging it is left to the caller.
        const auto version = static_cast<int>(read.Number(kMostNumber >> 1));
        if (!read.Done() || version == 0) {
            return std::nullopt;
        }
        return HeardHeader{version};
    }
    if (kind == "listening") {
        return ParseListening(read);
    }
    if (kind == "arp") {
        return ParseArp(read);
    }
    if (kind == "dhcp") {
        return ParseDhcp(read);
    }
    if (kind == "swept") {
        HeardSwept swept;
        swept.interfaceIndex = read.Interface();
        // "swept 3 254" gives interface 3 and 254 asked.
        swept.asked = static_cast<std::uint32_t>(read.Number(kMostNumber));
        return read.Done() ? std::optional<HeardLine>(swept) : std::nullopt;
    }
    if (kind == "end") {
        HeardEnd end;
        // These counts are 64 bits wide, so their limit is the type's own maximum.
        end.frames = read.Number((std::numeric_limits<std::uint64_t>::max)());
        end.ignored = read.Number((std::numeric_limits<std::uint64_t>::max)());
        return read.Done() ? std::optional<HeardLine>(end) : std::nullopt;
    }
    return std::nullopt;
}
