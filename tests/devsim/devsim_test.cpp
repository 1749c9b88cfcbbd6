#include "devsim/device.h"
#include "devsim/options.h"

#include <gtest/gtest.h>

namespace {

using devsim::Device;
using devsim::DeviceConfig;
using devsim::Ipv4Address;
using devsim::MacAddress;

constexpr MacAddress kDeviceMac{0x02, 0x51, 0x00, 0x00, 0x00, 0x01};
constexpr MacAddress kComputerMac{0x02, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE};
constexpr MacAddress kBroadcastMac{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
constexpr Ipv4Address kComputerIp{192, 0, 2, 1};
constexpr Ipv4Address kTargetIp{192, 0, 2, 50};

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
    Put16(frame, 24, devsim::InternetChecksum(std::span(frame).subspan(14, 20)));
    frame[34] = 8;
    Put16(frame, 38, 0x1234);
    Put16(frame, 40, sequence);
    std::fill(frame.begin() + 42, frame.end(), std::uint8_t{0x45});
    Put16(frame, 36, devsim::InternetChecksum(std::span(frame).subspan(34)));
    return frame;
}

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

// Checks an echo reply the way a receiving stack would and returns its ICMP data.
std::vector<std::uint8_t> CheckedEchoReplyData(const std::vector<std::uint8_t>& frame,
                                               unsigned sequence) {
    EXPECT_TRUE(std::equal(kComputerMac.begin(), kComputerMac.end(), frame.begin()));
    EXPECT_TRUE(std::equal(kDeviceMac.begin(), kDeviceMac.end(), frame.begin() + 6));
    EXPECT_EQ(Get16(frame, 12), 0x0800u);
    const std::size_t ipSize = Get16(frame, 16);
    EXPECT_EQ(devsim::InternetChecksum(std::span(frame).subspan(14, 20)), 0);
    EXPECT_TRUE(std::equal(kTargetIp.begin(), kTargetIp.end(), frame.begin() + 26));
    EXPECT_TRUE(std::equal(kComputerIp.begin(), kComputerIp.end(), frame.begin() + 30));
    const auto icmp = std::span(frame).subspan(34, ipSize - 20);
    EXPECT_EQ(devsim::InternetChecksum(icmp), 0);
    EXPECT_EQ(icmp[0], 0); // echo reply
    EXPECT_EQ(Get16(frame, 38), 0x1234u);
    EXPECT_EQ(Get16(frame, 40), sequence);
    return {icmp.begin() + 8, icmp.end()};
}

TEST(DevsimChecksum, MatchesTheRfc1071Example) {
    const std::vector<std::uint8_t> bytes{0x00, 0x01, 0xF2, 0x03, 0xF4, 0xF5, 0xF6, 0xF7};
    EXPECT_EQ(devsim::InternetChecksum(bytes), static_cast<std::uint16_t>(~0xDDF2u & 0xFFFF));
    const std::vector<std::uint8_t> odd{0x01};
    EXPECT_EQ(devsim::InternetChecksum(odd), 0xFEFF);
}

TEST(DevsimDevice, TakesTheFirstEchoAddressAndEchoesTheData) {
    Device device(DeviceConfig{});
    const auto reaction = device.Receive(EchoRequestFrame(kDeviceMac, kTargetIp, 1));
    ASSERT_TRUE(device.Address().has_value());
    EXPECT_EQ(*device.Address(), kTargetIp);
    ASSERT_FALSE(reaction.reply.empty());
    EXPECT_EQ(CheckedEchoReplyData(reaction.reply, 1), std::vector<std::uint8_t>(32, 0x45));
    EXPECT_NE(reaction.note.find("took 192.0.2.50"), std::string::npos);
}

TEST(DevsimDevice, IgnoresEchoesForOtherHardwareAddresses) {
    Device device(DeviceConfig{});
    const MacAddress other{0x02, 0x00, 0x00, 0x00, 0x00, 0x09};
    EXPECT_TRUE(device.Receive(EchoRequestFrame(other, kTargetIp, 1)).reply.empty());
    EXPECT_FALSE(device.Address().has_value());
}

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
    frame.back() ^= 0xFF;
    EXPECT_TRUE(device.Receive(frame).reply.empty());
    EXPECT_FALSE(device.Address().has_value());
}

TEST(DevsimDevice, AnswersArpOnlyForItsOwnAddress) {
    DeviceConfig config;
    Device device(config);
    EXPECT_TRUE(device.Receive(ArpRequestFrame(kTargetIp)).reply.empty()); // no address yet
    device.Receive(EchoRequestFrame(kDeviceMac, kTargetIp, 1));
    EXPECT_TRUE(device.Receive(ArpRequestFrame({192, 0, 2, 51})).reply.empty());

    const auto reply = device.Receive(ArpRequestFrame(kTargetIp)).reply;
    ASSERT_EQ(reply.size(), 60u);
    EXPECT_TRUE(std::equal(kComputerMac.begin(), kComputerMac.end(), reply.begin()));
    EXPECT_EQ(Get16(reply, 20), 2u); // reply
    EXPECT_TRUE(std::equal(kDeviceMac.begin(), kDeviceMac.end(), reply.begin() + 22));
    EXPECT_TRUE(std::equal(kTargetIp.begin(), kTargetIp.end(), reply.begin() + 28));
    EXPECT_TRUE(std::equal(kComputerIp.begin(), kComputerIp.end(), reply.begin() + 38));
}

TEST(DevsimDevice, OwnsAGivenAddressFromTheStart) {
    DeviceConfig config;
    config.address = kTargetIp;
    Device device(config);
    EXPECT_FALSE(device.Receive(ArpRequestFrame(kTargetIp)).reply.empty());
    EXPECT_TRUE(device.Receive(EchoRequestFrame(kDeviceMac, {192, 0, 2, 51}, 1)).reply.empty());
}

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
    EXPECT_EQ(std::count(data.begin(), data.end(), std::uint8_t{0x45}), 31);
}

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
    for (std::size_t size : {std::size_t{0}, std::size_t{1}, std::size_t{33}}) {
        const auto reply = device.Receive(EchoRequestFrame(kDeviceMac, kTargetIp, 1, size)).reply;
        EXPECT_GE(reply.size(), devsim::kMinFrameSize);
        EXPECT_EQ(CheckedEchoReplyData(reply, 1), std::vector<std::uint8_t>(size, 0x45));
    }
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

TEST_P(DevsimOptionsTest, AcceptsOrNamesTheMistake) {
    std::string error;
    const auto options = devsim::ParseOptions(GetParam().args, error);
    EXPECT_EQ(options.has_value(), GetParam().ok) << error;
    EXPECT_EQ(error.empty(), GetParam().ok) << error;
}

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
        OptionsCase{
            "MacsRunOut", {"--mac", "02-51-00-FF-FF-FE", "--devices", "3", "wire0"}, false}),
    [](const testing::TestParamInfo<OptionsCase>& p) { return std::string(p.param.name); });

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
