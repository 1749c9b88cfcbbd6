/*
 * Feeds hand-built Ethernet frames to the simulated device and checks the bytes it would send
 * back, then checks how its command-line options are read. The helpers at the top write requests
 * byte by byte at fixed offsets, so a mistake in the device's own frame code is not mirrored in
 * the input. Replies go through checking helpers that verify headers and checksums before a test
 * looks at the data. Time is passed in as a value counted from a zero time point, so the power-on
 * tests step through seconds of schedule without sleeping. A device keeps its state between calls,
 * which makes the order of calls within a test matter.
 */
#include "devsim/device.h"
#include "devsim/options.h"

#include "net/dhcp_client_message.h"

#include <gtest/gtest.h>

#include <set>

namespace {

using devsim::Device;
using devsim::DeviceConfig;
using devsim::Ipv4Address;
using devsim::MacAddress;

// This has to equal the default `mac` of DeviceConfig, because the tests build their devices
// without setting one and then address frames to this value.
constexpr MacAddress kDeviceMac{0x02, 0x51, 0x00, 0x00, 0x00, 0x01};
constexpr MacAddress kComputerMac{0x02, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE};
constexpr MacAddress kBroadcastMac{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
constexpr Ipv4Address kComputerIp{192, 0, 2, 1};
constexpr Ipv4Address kTargetIp{192, 0, 2, 50};

// Network byte order puts the high byte first: 0x0806 at offset 12 becomes 08 at 12 and 06 at 13.
// The vector must already reach past `at + 1`, since nothing grows it here.
void Put16(std::vector<std::uint8_t>& bytes, std::size_t at, unsigned value) {
    bytes[at] = static_cast<std::uint8_t>(value >> 8);
    bytes[at + 1] = static_cast<std::uint8_t>(value);
}

unsigned Get16(const std::vector<std::uint8_t>& bytes, std::size_t at) {
    return static_cast<unsigned>((bytes[at] << 8) | bytes[at + 1]);
}

// An echo request as the computer's stack sends it: 32 bytes of 0x45, time to live 30.
std::vector<std::uint8_t> EchoRequestFrame(const MacAddress& to, const Ipv4Address& toIp,
                                           unsigned sequence, std::size_t dataSize = 32) {
    // Ethernet, IPv4 and ICMP headers take 14, 20 and 8 bytes, so the default frame has 74.
    // Nothing is padded: with `dataSize` 0 the frame is 42 bytes long.
    std::vector<std::uint8_t> frame(14 + 20 + 8 + dataSize, 0);
    std::copy(to.begin(), to.end(), frame.begin());
    std::copy(kComputerMac.begin(), kComputerMac.end(), frame.begin() + 6);
    Put16(frame, 12, 0x0800);
    frame[14] = 0x45;
    Put16(frame, 16, static_cast<unsigned>(20 + 8 + dataSize));
    frame[22] = 30;
    frame[23] = 1;
    std::copy(kComputerIp.begin(), kComputerIp.end(), frame.begin() + 26);
    std::copy(toIp.begin(), toIp.end(), frame.begin() + 30);
    // The header sum goes in after the other header fields, while bytes 24 and 25 are still zero.
    // Changing a header field below this line would make the checksum wrong.
    Put16(frame, 24, devsim::InternetChecksum(std::span(frame).subspan(14, 20)));
    frame[34] = 8;
    // The identifier is fixed because CheckedEchoReplyData expects the same 0x1234 back in the
    // reply.
    Put16(frame, 38, 0x1234);
    Put16(frame, 40, sequence);
    std::fill(frame.begin() + 42, frame.end(), std::uint8_t{0x45});
    // Computed last, since the ICMP checksum covers the identifier, the sequence number and the
    // data filled in above.
    Put16(frame, 36, devsim::InternetChecksum(std::span(frame).subspan(34)));
    return frame;
}

// Written out field by field instead of through ArpPacketBytes, so the request does not depend on
// that code. The target hardware address at offset 32 stays zero, as the asker does not know it
// yet.
std::vector<std::uint8_t> ArpRequestFrame(const Ipv4Address& wanted) {
    std::vector<std::uint8_t> frame(60, 0);
    std::copy(kBroadcastMac.begin(), kBroadcastMac.end(), frame.begin());
    std::copy(kComputerMac.begin(), kComputerMac.end(), frame.begin() + 6);
    Put16(frame, 12, 0x0806);
    Put16(frame, 14, 1);
    Put16(frame, 16, 0x0800);
    frame[18] = 6;
    frame[19] = 4;
    Put16(frame, 20, 1);
    std::copy(kComputerMac.begin(), kComputerMac.end(), frame.begin() + 22);
    std::copy(kComputerIp.begin(), kComputerIp.end(), frame.begin() + 28);
    std::copy(wanted.begin(), wanted.end(), frame.begin() + 38);
    return frame;
}

// `packet` in an Ethernet frame as another station sends it.
std::vector<std::uint8_t> ArpFrame(const ArpPacket& packet) {
    // Both Ethernet addresses stay zero. ParseArpFrame looks at the frame's type and the packet
    // behind it, and the sender is read from the packet itself.
    std::vector<std::uint8_t> frame(60, 0);
    Put16(frame, 12, 0x0806);
    const auto bytes = ArpPacketBytes(packet);
    std::copy(bytes.begin(), bytes.end(), frame.begin() + 14);
    return frame;
}

// Checks an echo reply the way a receiving stack would and returns its ICMP data.
std::vector<std::uint8_t> CheckedEchoReplyData(const std::vector<std::uint8_t>& frame,
                                               unsigned sequence) {
    // The checks are EXPECT and not ASSERT because ASSERT needs a function returning void, so a
    // failed check does not stop the reads after it. The frame must therefore hold a whole reply.
    EXPECT_TRUE(std::equal(kComputerMac.begin(), kComputerMac.end(), frame.begin()));
    EXPECT_TRUE(std::equal(kDeviceMac.begin(), kDeviceMac.end(), frame.begin() + 6));
    EXPECT_EQ(Get16(frame, 12), 0x0800u);
    const std::size_t ipSize = Get16(frame, 16);
    // Summing a header together with its own correct checksum gives 0, so no separate expected
    // value is needed here or for the ICMP part.
    EXPECT_EQ(devsim::InternetChecksum(std::span(frame).subspan(14, 20)), 0);
    EXPECT_TRUE(std::equal(kTargetIp.begin(), kTargetIp.end(), frame.begin() + 26));
    EXPECT_TRUE(std::equal(kComputerIp.begin(), kComputerIp.end(), frame.begin() + 30));
    // The length comes from the IP header and not from the frame, which leaves out padding. For an
    // empty payload the IP size is 28, so 8 ICMP bytes are checked although the frame is longer.
    const auto icmp = std::span(frame).subspan(34, ipSize - 20);
    EXPECT_EQ(devsim::InternetChecksum(icmp), 0);
    EXPECT_EQ(icmp[0], 0); // echo reply
    EXPECT_EQ(Get16(frame, 38), 0x1234u);
    EXPECT_EQ(Get16(frame, 40), sequence);
    return {icmp.begin() + 8, icmp.end()};
}

// The words 0001, F203, F4F5 and F6F7 add up to 2DDF0. Folding the carry back in gives DDF2, and
// the checksum is its complement, 220D. A lone byte 01 counts as the word 0100, whose complement
// is FEFF.
TEST(DevsimChecksum, MatchesTheRfc1071Example) {
    const std::vector<std::uint8_t> bytes{0x00, 0x01, 0xF2, 0x03, 0xF4, 0xF5, 0xF6, 0xF7};
    EXPECT_EQ(devsim::InternetChecksum(bytes), static_cast<std::uint16_t>(~0xDDF2u & 0xFFFF));
    const std::vector<std::uint8_t> odd{0x01};
    EXPECT_EQ(devsim::InternetChecksum(odd), 0xFEFF);
}

// One frame does both jobs: the device learns its address from the request and answers that same
// request, with the note naming the address it took.
TEST(DevsimDevice, TakesTheFirstEchoAddressAndEchoesTheData) {
    Device device(DeviceConfig{});
    const auto reaction = device.Receive(EchoRequestFrame(kDeviceMac, kTargetIp, 1));
    ASSERT_TRUE(device.Address().has_value());
    EXPECT_EQ(*device.Address(), kTargetIp);
    ASSERT_FALSE(reaction.reply.empty());
    EXPECT_EQ(CheckedEchoReplyData(reaction.reply, 1), std::vector<std::uint8_t>(32, 0x45));
    EXPECT_NE(reaction.note.find("took 192.0.2.50"), std::string::npos);
}

// The address must stay unset as well. Otherwise an echo meant for another station would decide
// what this device answers for later.
TEST(DevsimDevice, IgnoresEchoesForOtherHardwareAddresses) {
    Device device(DeviceConfig{});
    const MacAddress other{0x02, 0x00, 0x00, 0x00, 0x00, 0x09};
    EXPECT_TRUE(device.Receive(EchoRequestFrame(other, kTargetIp, 1)).reply.empty());
    EXPECT_FALSE(device.Address().has_value());
}

// The frames are addressed to the device's own MAC, so it is the IP address alone that must make
// it refuse them.
TEST(DevsimDevice, DoesNotTakeABroadcastOrMulticastAddress) {
    Device device(DeviceConfig{});
    EXPECT_TRUE(
        device.Receive(EchoRequestFrame(kDeviceMac, {255, 255, 255, 255}, 1)).reply.empty());
    EXPECT_TRUE(device.Receive(EchoRequestFrame(kDeviceMac, {224, 0, 0, 1}, 2)).reply.empty());
    EXPECT_FALSE(device.Address().has_value());
}

TEST(DevsimDevice, KeepsItsAddressAndIgnoresEchoesForAnother) {
    Device device(DeviceConfig{});
    device.Receive(EchoRequestFrame(kDeviceMac, kTargetIp, 1));
    EXPECT_TRUE(device.Receive(EchoRequestFrame(kDeviceMac, {192, 0, 2, 51}, 2)).reply.empty());
    EXPECT_EQ(*device.Address(), kTargetIp);
}

TEST(DevsimDevice, RejectsAnEchoWithABadChecksum) {
    Device device(DeviceConfig{});
    auto frame = EchoRequestFrame(kDeviceMac, kTargetIp, 1);
    // Turns the last data byte from 0x45 into 0xBA while the ICMP checksum stays as it was, so the
    // sum no longer comes to zero.
    frame.back() ^= 0xFF;
    EXPECT_TRUE(device.Receive(frame).reply.empty());
    EXPECT_FALSE(device.Address().has_value());
}

TEST(DevsimDevice, AnswersArpOnlyForItsOwnAddress) {
    DeviceConfig config;
    Device device(config);
    // This has to run before the echo below, which gives the device its address.
    EXPECT_TRUE(device.Receive(ArpRequestFrame(kTargetIp)).reply.empty()); // no address yet
    device.Receive(EchoRequestFrame(kDeviceMac, kTargetIp, 1));
    EXPECT_TRUE(device.Receive(ArpRequestFrame({192, 0, 2, 51})).reply.empty());

    const auto reply = device.Receive(ArpRequestFrame(kTargetIp)).reply;
    // An ARP packet needs 42 bytes with its Ethernet header; the rest is padding up to the 60-byte
    // minimum.
    ASSERT_EQ(reply.size(), 60u);
    EXPECT_TRUE(std::equal(kComputerMac.begin(), kComputerMac.end(), reply.begin()));
    EXPECT_EQ(Get16(reply, 20), 2u); // reply
    EXPECT_TRUE(std::equal(kDeviceMac.begin(), kDeviceMac.end(), reply.begin() + 22));
    EXPECT_TRUE(std::equal(kTargetIp.begin(), kTargetIp.end(), reply.begin() + 28));
    EXPECT_TRUE(std::equal(kComputerIp.begin(), kComputerIp.end(), reply.begin() + 38));
}

// An address set in the configuration counts as already taken, so ARP works before any echo
// arrives, and an echo to a different address cannot change it.
TEST(DevsimDevice, OwnsAGivenAddressFromTheStart) {
    DeviceConfig config;
    config.address = kTargetIp;
    Device device(config);
    EXPECT_FALSE(device.Receive(ArpRequestFrame(kTargetIp)).reply.empty());
    EXPECT_TRUE(device.Receive(EchoRequestFrame(kDeviceMac, {192, 0, 2, 51}, 1)).reply.empty());
}

// Silence affects sending and not learning: the device still takes the address from the echo that
// it leaves unanswered.
TEST(DevsimDevice, SilentDeviceTakesTheAddressButSendsNothing) {
    DeviceConfig config;
    config.silent = true;
    Device device(config);
    EXPECT_TRUE(device.Receive(EchoRequestFrame(kDeviceMac, kTargetIp, 1)).reply.empty());
    EXPECT_TRUE(device.Receive(ArpRequestFrame(kTargetIp)).reply.empty());
    EXPECT_EQ(*device.Address(), kTargetIp);
}

TEST(DevsimDevice, NoArpDeviceAnswersEchoesToItsMacButNeverArp) {
    DeviceConfig config;
    config.noArp = true;
    Device device(config);
    EXPECT_FALSE(device.Receive(EchoRequestFrame(kDeviceMac, kTargetIp, 1)).reply.empty());
    EXPECT_EQ(*device.Address(), kTargetIp);
    // Asked after the address is known, so the missing answer comes from `noArp` and not from
    // having no address.
    EXPECT_TRUE(device.Receive(ArpRequestFrame(kTargetIp)).reply.empty());
    EXPECT_FALSE(device.Receive(EchoRequestFrame(kDeviceMac, kTargetIp, 2)).reply.empty());
}

TEST(DevsimDevice, CorruptsExactlyOneDataByteWithValidChecksums) {
    DeviceConfig config;
    config.corruptData = true;
    Device device(config);
    const auto data =
        CheckedEchoReplyData(device.Receive(EchoRequestFrame(kDeviceMac, kTargetIp, 7)).reply, 7);
    ASSERT_EQ(data.size(), 32u);
    // One of the 32 bytes differs. CheckedEchoReplyData has already accepted the checksums, so the
    // damage shows up when the data is compared and not as a checksum error.
    EXPECT_EQ(std::count(data.begin(), data.end(), std::uint8_t{0x45}), 31);
}

// The pattern starts over when it runs out: with "001", requests 1 and 2 are ignored, 3 is
// answered, and 4 to 6 repeat that.
TEST(DevsimDevice, AnswersEchoesByTheRepeatingPattern) {
    DeviceConfig config;
    config.answerPattern = "001";
    Device device(config);
    std::string answered;
    for (unsigned sequence = 1; sequence <= 6; ++sequence) {
        const bool replied =
            !device.Receive(EchoRequestFrame(kDeviceMac, kTargetIp, sequence)).reply.empty();
        answered += replied ? '1' : '0';
    }
    EXPECT_EQ(answered, "001001");
}

TEST(DevsimDevice, EchoesShortAndEmptyPayloads) {
    Device device(DeviceConfig{});
    // With no data the reply must be padded to the minimum frame size. Sizes 1 and 33 give ICMP
    // messages of 9 and 41 bytes, whose odd last byte takes its own path through the checksum.
    for (std::size_t size : {std::size_t{0}, std::size_t{1}, std::size_t{33}}) {
        const auto reply = device.Receive(EchoRequestFrame(kDeviceMac, kTargetIp, 1, size)).reply;
        EXPECT_GE(reply.size(), devsim::kMinFrameSize);
        EXPECT_EQ(CheckedEchoReplyData(reply, 1), std::vector<std::uint8_t>(size, 0x45));
    }
}

// What a powered-on device sends by `at`, as the kinds of ARP it holds ("probe" ...) or "dhcp".
std::vector<std::string> KindsSent(Device& device, devsim::Clock::time_point at) {
    // A frame that does not parse as ARP is counted as "dhcp", and ARP other than a probe as
    // "announcement". That is enough for devices that send well-formed frames, but a cut-off ARP
    // frame would be misnamed.
    std::vector<std::string> kinds;
    for (const devsim::Reaction& frame : device.Due(at)) {
        const auto arp = devsim::ParseArpFrame(frame.reply);
        if (!arp) {
            kinds.emplace_back("dhcp");
            continue;
        }
        EXPECT_EQ(arp->senderMac, kDeviceMac);
        EXPECT_EQ(arp->targetIp, FromOctets(kTargetIp));
        kinds.emplace_back(KindOfArp(*arp) == ArpKind::Probe ? "probe" : "announcement");
    }
    return kinds;
}

// Has to match the `stepMs` of 100 that the tests using it set in their configuration, or the
// expected due times no longer line up.
constexpr auto kStep = std::chrono::milliseconds(100);

DeviceConfig ClaimingDevice() {
    DeviceConfig config;
    config.claim = kTargetIp;
    config.stepMs = 100;
    return config;
}

// Probes are due at steps 0, 1 and 2, announcements at 4 and 6. Asking at step 2 returns two
// probes at once, because Due hands over what became due since the last call. The address is owned
// from the first announcement on, and not while the device is still probing.
TEST(DevsimPowerOn, ProbesThreeTimesThenAnnouncesAndOwnsTheAddress) {
    Device device(ClaimingDevice());
    const devsim::Clock::time_point start{};
    device.PowerOn(start);
    EXPECT_EQ(KindsSent(device, start), std::vector<std::string>{"probe"});
    EXPECT_EQ(device.NextDue(), start + kStep);
    EXPECT_EQ(KindsSent(device, start + 2 * kStep), (std::vector<std::string>{"probe", "probe"}));
    EXPECT_FALSE(device.Address().has_value());
    EXPECT_EQ(device.NextDue(), start + 4 * kStep);
    EXPECT_EQ(KindsSent(device, start + 4 * kStep), std::vector<std::string>{"announcement"});
    EXPECT_EQ(device.Address(), kTargetIp);
    EXPECT_EQ(KindsSent(device, start + 6 * kStep), std::vector<std::string>{"announcement"});
    EXPECT_FALSE(device.NextDue().has_value());
}

// ARP from another station while the device probes: whether it makes the device give up.
struct ObjectionCase {
    // Becomes part of the test's name, so it must be unique among the cases and made of letters,
    // digits or underscores.
    const char* name;
    ArpPacket packet;
    bool givesUp;
};

// GoogleTest finds this through the argument's type, so it must stay in the same namespace as
// ObjectionCase. It makes a failure show the case's name instead of raw bytes.
void PrintTo(const ObjectionCase& c, std::ostream* os) {
    *os << c.name;
}

class DevsimObjectionTest : public testing::TestWithParam<ObjectionCase> {};

TEST_P(DevsimObjectionTest, GivesUpOnlyWhenAnotherWantsOrHoldsTheAddress) {
    Device device(ClaimingDevice());
    const devsim::Clock::time_point start{};
    device.PowerOn(start);
    // Takes the first probe out, so the packet arrives in the middle of probing and whatever Due
    // returns later was sent after the objection.
    device.Due(start);
    device.Receive(ArpFrame(GetParam().packet));

    // Ten steps cover the rest of the schedule, which ends at step 6. A device that did not give
    // up has more frames to send and owns the address by then.
    const bool sendsMore = !device.Due(start + 10 * kStep).empty();
    EXPECT_EQ(sendsMore, !GetParam().givesUp);
    EXPECT_EQ(device.Address().has_value(), !GetParam().givesUp);
}

// ArpPacket holds addresses as Ipv4 values, while the device's interface uses four octets, hence
// the conversion.
const Ipv4 kWanted = FromOctets(kTargetIp);
const Ipv4 kOther = FromOctets(kComputerIp);

INSTANTIATE_TEST_SUITE_P(
    Cases, DevsimObjectionTest,
    testing::Values(
        ObjectionCase{"AReplyFromItsHolder",
                      {ArpPacket::Operation::Reply, kComputerMac, kWanted, kDeviceMac, 0},
                      true},
        ObjectionCase{"AProbeForItAtTheSameTime", ArpRequest(kComputerMac, 0, kWanted), true},
        ObjectionCase{"AnAnnouncementOfIt", ArpRequest(kComputerMac, kWanted, kWanted), true},
        ObjectionCase{"AnOrdinaryRequestForIt", ArpRequest(kComputerMac, kOther, kWanted), false},
        ObjectionCase{"AProbeForAnother", ArpRequest(kComputerMac, 0, kOther), false}),
    [](const testing::TestParamInfo<ObjectionCase>& p) { return std::string(p.param.name); });

// A probe has sender address 0, so the answer can be directed by hardware address alone. It names
// the owner as holder, which tells the prober that the address is in use.
TEST(DevsimPowerOn, AnOwnerAnswersAProbeForItsAddress) {
    DeviceConfig config;
    config.address = kTargetIp;
    Device device(config);
    const auto reply =
        devsim::ParseArpFrame(device.Receive(ArpFrame(ArpRequest(kComputerMac, 0, kWanted))).reply);
    ASSERT_TRUE(reply.has_value());
    EXPECT_EQ(KindOfArp(*reply), ArpKind::Reply);
    EXPECT_EQ(HeldAddress(*reply), kWanted);
    EXPECT_EQ(reply->targetMac, kComputerMac);
}

// The client's message of a broadcast DHCP frame, after checking the IP and UDP checksums as a
// receiving stack would.
std::optional<DhcpClientMessage> DhcpOf(const std::vector<std::uint8_t>& frame) {
    EXPECT_EQ(Get16(frame, 12), 0x0800u);
    EXPECT_EQ(devsim::InternetChecksum(std::span(frame).subspan(14, 20)), 0);
    const std::size_t udpSize = Get16(frame, 38);
    EXPECT_EQ(Get16(frame, 34), 68u);
    EXPECT_EQ(Get16(frame, 36), 67u);
    // A UDP checksum of 0 means that none was sent, as in the overrunning DHCP frame, so there is
    // nothing to verify.
    if (Get16(frame, 40) != 0) {
        // Rebuilds the pseudo-header that UDP sums along with the datagram: source and destination
        // address, a zero byte, protocol 17 and the UDP length.
        std::vector<std::uint8_t> summed(frame.begin() + 26, frame.begin() + 34);
        summed.insert(summed.end(), {0, 17, static_cast<std::uint8_t>(udpSize >> 8),
                                     static_cast<std::uint8_t>(udpSize & 0xFF)});
        summed.insert(summed.end(), frame.begin() + 34, frame.end());
        EXPECT_EQ(devsim::InternetChecksum(summed), 0);
    }
    return ParseDhcpClientMessage(std::span(frame).subspan(42));
}

TEST(DevsimPowerOn, AsksForAnAddressAgainWithLongerWaits) {
    DeviceConfig config;
    config.dhcp = true;
    config.stepMs = 100;
    config.hostName = "cam-lobby";
    config.vendorClass = "Acme IPC 2.1";
    Device device(config);
    const devsim::Clock::time_point start{};
    device.PowerOn(start);
    std::vector<devsim::Clock::duration> sentAt;
    // Asks once per step, so the recorded times are exact to one step. The waits are 4, 8 and 16
    // steps, which puts the frames at 0, 4, 12 and 28, with no fifth one up to step 40.
    for (auto at = start; at <= start + 40 * kStep; at += kStep) {
        for (const devsim::Reaction& frame : device.Due(at)) {
            sentAt.push_back(at - start);
            const auto message = DhcpOf(frame.reply);
            ASSERT_TRUE(message.has_value());
            EXPECT_EQ(message->type, DhcpClientMessage::Type::Discover);
            EXPECT_EQ(message->clientMac, kDeviceMac);
            EXPECT_EQ(message->hostName, "cam-lobby");
            EXPECT_EQ(message->vendorClass, "Acme IPC 2.1");
            EXPECT_FALSE(message->optionsCut);
        }
    }
    EXPECT_EQ(sentAt,
              (std::vector<devsim::Clock::duration>{0 * kStep, 4 * kStep, 12 * kStep, 28 * kStep}));
}

TEST(DevsimPowerOn, ABootpClientSendsNoMessageType) {
    DeviceConfig config;
    config.bootp = true;
    Device device(config);
    device.PowerOn({});
    const auto frames = device.Due({});
    ASSERT_EQ(frames.size(), 1u);
    const auto message = DhcpOf(frames[0].reply);
    ASSERT_TRUE(message.has_value());
    EXPECT_EQ(message->type, DhcpClientMessage::Type::Bootp);
    // A plain BOOTP request has a fixed size: 300 bytes of message behind 42 bytes of headers, 342
    // in total.
    EXPECT_EQ(frames[0].reply.size(), 14u + 20 + 8 + 300);
}

// The two frames fail at different depths. The ARP frame has the right type but too few bytes, so
// it is refused as a whole. The DHCP frame has valid headers and still parses, but its host name
// option runs past the end, so the name stays empty and the cut is reported.
TEST(DevsimPowerOn, MalformedFramesAreRefusedOrCutByTheParsers) {
    DeviceConfig config;
    config.malformed = true;
    Device device(config);
    device.PowerOn({});
    const auto frames = device.Due({});
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(Get16(frames[0].reply, 12), 0x0806u);
    EXPECT_FALSE(devsim::ParseArpFrame(frames[0].reply).has_value());
    const auto message = DhcpOf(frames[1].reply);
    ASSERT_TRUE(message.has_value());
    EXPECT_TRUE(message->optionsCut);
    EXPECT_TRUE(message->hostName.empty());
    EXPECT_FALSE(device.NextDue().has_value());
}

TEST(DevsimPowerOn, AFloodComesFromAsManyMacs) {
    DeviceConfig config;
    config.floodCount = 1000;
    Device device(config);
    device.PowerOn({});
    std::set<MacAddress> macs;
    // The whole flood is due at the moment of power-on, so a single call returns it. The set drops
    // repeated addresses, so its size of 1000 proves them distinct.
    for (const devsim::Reaction& frame : device.Due({})) {
        const auto arp = devsim::ParseArpFrame(frame.reply);
        ASSERT_TRUE(arp.has_value());
        EXPECT_EQ(KindOfArp(*arp), ArpKind::Probe);
        EXPECT_EQ(arp->senderMac[0] & 0x03, 0x02); // unicast, locally administered
        macs.insert(arp->senderMac);
    }
    EXPECT_EQ(macs.size(), 1000u);
}

// Both a claim and DHCP are configured, so the schedule would not be empty without `silent`.
// Looking 100 steps ahead rules out frames that are merely late.
TEST(DevsimPowerOn, ASilentDeviceSendsNothingOfItsOwn) {
    DeviceConfig config = ClaimingDevice();
    config.dhcp = true;
    config.silent = true;
    Device device(config);
    device.PowerOn({});
    EXPECT_FALSE(device.NextDue().has_value());
    EXPECT_TRUE(device.Due(devsim::Clock::time_point{} + 100 * kStep).empty());
}

struct OptionsCase {
    const char* name;
    std::vector<std::string> args;
    bool ok;
};

void PrintTo(const OptionsCase& c, std::ostream* os) {
    *os << c.name;
}

class DevsimOptionsTest : public testing::TestWithParam<OptionsCase> {};

// The two results must agree: a success leaves the error text empty, and a refusal fills it in.
// Checking both catches a refusal that says nothing.
TEST_P(DevsimOptionsTest, AcceptsOrNamesTheMistake) {
    std::string error;
    const auto options = devsim::ParseOptions(GetParam().args, error);
    EXPECT_EQ(options.has_value(), GetParam().ok) << error;
    EXPECT_EQ(error.empty(), GetParam().ok) << error;
}

// Several cases sit on either side of a limit: 250 devices pass and 251 do not, and octet 256 is
// out of range. Three devices from 02-51-00-FF-FF-FE fail because the third would need a carry
// beyond the last three octets. Options that give one address to several devices, or contradict or
// lack one another, are refused too.
INSTANTIATE_TEST_SUITE_P(
    Cases, DevsimOptionsTest,
    testing::Values(
        OptionsCase{"InterfaceOnly", {"wire0"}, true},
        OptionsCase{"AllFaults",
                    {"--mac", "02-AA-00-00-00-01", "--address=192.0.2.9", "--corrupt", "--pattern",
                     "110", "--delay", "250", "--silent", "--no-arp", "wire0"},
                    true},
        OptionsCase{"Help", {"--help"}, true}, OptionsCase{"NoInterface", {"--corrupt"}, false},
        OptionsCase{"TwoInterfaces", {"wire0", "wire1"}, false},
        OptionsCase{"MulticastMac", {"--mac", "01:00:5e:00:00:01", "wire0"}, false},
        OptionsCase{"ShortMac", {"--mac", "02:51:00:00:01", "wire0"}, false},
        OptionsCase{"BadAddress", {"--address", "192.0.2.256", "wire0"}, false},
        OptionsCase{"BroadcastAddress", {"--address", "255.255.255.255", "wire0"}, false},
        OptionsCase{"BadPattern", {"--pattern", "1x0", "wire0"}, false},
        OptionsCase{"NegativeDelay", {"--delay", "-5", "wire0"}, false},
        OptionsCase{"MissingValue", {"wire0", "--delay"}, false},
        OptionsCase{"FlagWithValue", {"--corrupt=1", "wire0"}, false},
        OptionsCase{"UnknownOption", {"--fast", "wire0"}, false},
        OptionsCase{"SeveralDevices", {"--devices", "250", "--silent", "wire0"}, true},
        OptionsCase{"NoDevice", {"--devices", "0", "wire0"}, false},
        OptionsCase{"TooManyDevices", {"--devices=251", "wire0"}, false},
        OptionsCase{
            "OneAddressForSeveral", {"--devices", "2", "--address", "192.0.2.9", "wire0"}, false},
        OptionsCase{"MacsRunOut", {"--mac", "02-51-00-FF-FF-FE", "--devices", "3", "wire0"}, false},
        OptionsCase{"PowersOn",
                    {"--claim", "192.0.2.9", "--dhcp", "--host-name", "cam", "--vendor-class", "x",
                     "--malformed", "--flood", "50", "--step", "20", "wire0"},
                    true},
        OptionsCase{"ManyAskingDevices", {"--devices", "200", "--bootp", "wire0"}, true},
        OptionsCase{"ClaimForSeveral", {"--devices", "2", "--claim", "192.0.2.9", "wire0"}, false},
        OptionsCase{"ClaimWithAnAddress",
                    {"--address", "192.0.2.9", "--claim", "192.0.2.9", "wire0"},
                    false},
        OptionsCase{"DhcpAndBootp", {"--dhcp", "--bootp", "wire0"}, false},
        OptionsCase{"HostNameWithoutDhcp", {"--host-name", "cam", "wire0"}, false},
        OptionsCase{"EmptyHostName", {"--dhcp", "--host-name=", "wire0"}, false},
        OptionsCase{"NoStep", {"--step", "0", "wire0"}, false},
        OptionsCase{"HugeFlood", {"--flood", "100001", "wire0"}, false}),
    [](const testing::TestParamInfo<OptionsCase>& p) { return std::string(p.param.name); });

// Mixes the two ways of giving a value, as the next argument and after an equals sign, and writes
// the MAC in lower case with hyphens.
TEST(DevsimOptions, ReadsTheValues) {
    std::string error;
    const auto options = devsim::ParseOptions(
        {"--mac", "02-aa-00-00-00-01", "--address", "192.0.2.9", "--delay=250", "wire0"}, error);
    ASSERT_TRUE(options.has_value()) << error;
    EXPECT_EQ(options->interfaceName, "wire0");
    EXPECT_EQ(options->device.mac, (MacAddress{0x02, 0xAA, 0, 0, 0, 1}));
    EXPECT_EQ(options->device.address, (Ipv4Address{192, 0, 2, 9}));
    EXPECT_EQ(options->device.replyDelayMs, 250);
}

// Counting up carries across octets: after 00-FF-FE come 00-FF-FF and 01-00-00. The other settings
// are the same for each device, as the pattern shows.
TEST(DevsimOptions, SeveralDevicesCountTheirMacsUpAndShareTheFaults) {
    std::string error;
    const auto options = devsim::ParseOptions(
        {"--mac", "02-51-00-00-FF-FE", "--devices", "3", "--pattern", "10", "wire0"}, error);
    ASSERT_TRUE(options.has_value()) << error;
    const std::vector<DeviceConfig> configs = devsim::DeviceConfigs(*options);
    ASSERT_EQ(configs.size(), 3u);
    EXPECT_EQ(configs[0].mac, (MacAddress{0x02, 0x51, 0x00, 0x00, 0xFF, 0xFE}));
    EXPECT_EQ(configs[1].mac, (MacAddress{0x02, 0x51, 0x00, 0x00, 0xFF, 0xFF}));
    EXPECT_EQ(configs[2].mac, (MacAddress{0x02, 0x51, 0x00, 0x01, 0x00, 0x00}));
    for (const DeviceConfig& config : configs) {
        EXPECT_EQ(config.answerPattern, "10");
    }
}

} // namespace
