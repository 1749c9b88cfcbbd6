/*
 * Checks the echo series, single echoes and the library binding beneath them without touching the
 * network. A fake service puts its own entries into the process-wide library, takes each request,
 * notes it and answers with the next step of a script; the tests then compare the series' result
 * with the requests seen. The binding, the counters of the fake sockets layer and the stop check's
 * service pointer are shared statics or globals, so one fake lives at a time and each must go
 * before the next is made.
 */
#include "net/address_text.h"
#include "net/echo_error.h"
#include "net/echo_probe.h"
#include "net/echo_stop.h"
#include "net/icmp_library.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <thread>

#include <cstring>
#include <deque>
#include <ostream>
#include <string>
#include <vector>

namespace {

// What the fake echo service answers to one request.
struct ScriptedEcho {
    std::uint32_t records = 1; // 0: nothing within the time-out
    EchoError status = EchoError::None;
    // The same 32 bytes that a series sends, so an unchanged script step counts as a true echo.
    std::vector<std::uint8_t> data = std::vector<std::uint8_t>(32, 0x45);
    std::uint32_t roundTripTime = 7;
    std::uint32_t from = 0x0200a8c0;         // who answers: the target 192.168.0.2 unless told
    EchoError failure = EchoError::TimedOut; // why an echo without a record failed
};

// One request as the fake service saw it.
struct SeenRequest {
    std::uint32_t destination = 0;
    // A copy, so that the bytes can be checked after the call that sent them has returned.
    std::vector<std::uint8_t> data;
    IcmpOptions options;
    std::uint32_t replySize = 0;
    std::uint32_t timeoutMs = 0;
};

// On a little-endian machine this value lies in memory as c0 a8 00 02, which is 192, 168, 0, 2.
constexpr std::uint32_t kReplier = 0x0200a8c0; // 192.168.0.2 in network byte order
constexpr std::uint32_t kRouter = 0x0100a8c0;  // 192.168.0.1

// An echo service that answers from a script and records what it is asked. It binds itself
// into the process's IcmpLibrary for its lifetime and binds the platform's service again after.
class FakeIcmpService final {
public:
    explicit FakeIcmpService(std::deque<ScriptedEcho> script, bool complete = true)
        : m_script(std::move(script)) {
        // Create gets no argument, so this pointer is how it finds the fake. It is set before the
        // binding, so that no call can come in while it is still null.
        s_active = this;
        IcmpEntries entries{&Create, &Send, &Close};
        // One null entry is enough for the library to count as unbound, which is how the tests
        // play a system without the service.
        if (!complete) {
            entries.close = nullptr;
        }
        IcmpLibrary::Instance().Bind(entries);
    }
    // The platform's entries go back first and the pointer is cleared after, so that a bound
    // Create does not meet a null pointer. Later tests rely on finding the library bound again.
    ~FakeIcmpService() {
        IcmpLibrary::Instance().Bind(PlatformIcmpEntries());
        s_active = nullptr;
    }
    // The static pointer and the handles given out hold this object's address, so a copy would not
    // be the one that is bound.
    FakeIcmpService(const FakeIcmpService&) = delete;
    FakeIcmpService& operator=(const FakeIcmpService&) = delete;

    std::vector<SeenRequest> requests;
    int opened = 0;
    int closed = 0;

private:
    // The fake itself serves as the handle; Send and Close cast it back to reach the script and
    // the counters.
    static IcmpHandle Create() {
        ++s_active->opened;
        return s_active;
    }

    static std::uint32_t Send(IcmpHandle handle, std::uint32_t destination, const void* data,
                              std::uint16_t size, const IcmpOptions& options, void* replyBuffer,
                              std::uint32_t replySize, std::uint32_t timeoutMs) {
        auto& self = *static_cast<FakeIcmpService*>(handle);
        const auto* bytes = static_cast<const std::uint8_t*>(data);
        // Noted before the script is looked at, so that unanswered and refused echoes count as
        // sent too.
        self.requests.push_back(
            {destination, {bytes, bytes + size}, options, replySize, timeoutMs});
        // A script that has run out answers like silence, so an echo too many shows up in the
        // request count instead of breaking the fake.
        if (self.m_script.empty()) {
            SetLastEchoError(EchoError::TimedOut);
            return 0;
        }
        const ScriptedEcho echo = self.m_script.front();
        self.m_script.pop_front();
        // Without a record the caller learns the cause from the last echo error, so it must be set
        // before 0 is returned.
        if (echo.records == 0) {
            SetLastEchoError(echo.failure);
            return 0;
        }
        auto* buffer = static_cast<std::uint8_t*>(replyBuffer);
        // An empty vector may give a null pointer, which memcpy must not be handed even for zero
        // bytes.
        if (!echo.data.empty()) {
            // The reply buffer holds the record first and the echoed bytes right behind it. It has
            // room for as many bytes as were sent, so a script must not echo more than the
            // request's payload.
            std::memcpy(buffer + kIcmpEchoRecordSize, echo.data.data(), echo.data.size());
        }
        IcmpEchoRecord record;
        record.address = echo.from;
        record.status = echo.status;
        record.roundTripTime = echo.roundTripTime;
        record.dataSize = static_cast<std::uint16_t>(echo.data.size());
        record.data = buffer + kIcmpEchoRecordSize;
        // Copied bytewise, because the caller's buffer is plain bytes and need not be aligned for
        // a record.
        std::memcpy(buffer, &record, sizeof record);
        // A count of 2 is passed on although one record was written; the case with two records
        // depends on the count alone.
        return echo.records;
    }

    static void Close(IcmpHandle handle) { ++static_cast<FakeIcmpService*>(handle)->closed; }

    static inline FakeIcmpService* s_active = nullptr;
    std::deque<ScriptedEcho> m_script;
};

// A sockets layer that starts or fails as told and counts its calls.
struct CountingSocketsLayer {
    static inline bool starts = true;
    static inline int startUps = 0;
    static inline int cleanUps = 0;

    // Resets the counters, so they tell of the calls since the latest layer was made. The lambdas
    // capture nothing and work on the statics, which is why two layers cannot be counted side by
    // side.
    static SocketsLayer Layer(bool startSucceeds) {
        starts = startSucceeds;
        startUps = 0;
        cleanUps = 0;
        return {[] {
                    ++startUps;
                    return starts;
                },
                [] { ++cleanUps; }};
    }
};

const ScriptedEcho kAnswer{};
const ScriptedEcho kSilence{0};
// The system did not let the request out (no permission).
const ScriptedEcho kRefused{0, EchoError::None, {}, 7, kReplier, EchoError::PermissionDenied};

// The defaults describe three echoes sent and answered over a working stack, so a case spells out
// just the fields up to the last one that differs.
struct SeriesCase {
    const char* name;
    std::deque<ScriptedEcho> script;
    int count = 3;
    bool bound = true;
    bool stackStarts = true;
    ProbeResult expected = ProbeResult::Answered;
    std::size_t echoesSent = 3;
    EchoError lastError = EchoError::None; // checked when not None
};

std::vector<std::uint8_t> Bytes(std::size_t size, std::uint8_t value = 0x45) {
    return std::vector<std::uint8_t>(size, value);
}

std::vector<std::uint8_t> OneWrongByte() {
    std::vector<std::uint8_t> data = Bytes(32);
    // A byte in the middle differs, 0x46 for 0x45, while the length stays right, so a check of
    // size or first byte alone would miss it.
    data[17] = 0x46;
    return data;
}

// The last echo sets the result: answer, answer, silence is no answer, while silence, silence,
// answer is one. An error status counts as an answer when it comes from the target itself, for
// then the host is there. Fewer bytes than were sent are accepted if those that came are right.
const SeriesCase kSeriesCases[] = {
    {"AllThreeAnswered", {kAnswer, kAnswer, kAnswer}},
    {"FirstTwoAnsweredNotThird",
     {kAnswer, kAnswer, kSilence},
     3,
     true,
     true,
     ProbeResult::NoAnswer,
     3,
     EchoError::TimedOut},
    {"OnlyThirdAnswered", {kSilence, kSilence, kAnswer}},
    {"WrongDataByte",
     {{1, EchoError::None, OneWrongByte()}},
     1,
     true,
     true,
     ProbeResult::NoAnswer,
     1,
     EchoError::UnexpectedData},
    {"HalfTheDataEchoed",
     {{1, EchoError::None, Bytes(16)}},
     1,
     true,
     true,
     ProbeResult::Answered,
     1},
    {"NoDataEchoed", {{1, EchoError::None, {}}}, 1, true, true, ProbeResult::Answered, 1},
    {"TwoRecords", {{2}}, 1, true, true, ProbeResult::NoAnswer, 1},
    {"ErrorStatusFromARouter",
     {{1, EchoError::HostUnreachable, {}, 7, kRouter}},
     1,
     true,
     true,
     ProbeResult::NoAnswer,
     1,
     EchoError::HostUnreachable},
    // Wine reports an on-link address nobody holds so, from the computer's own address.
    {"HostUnreachableFromThisComputer",
     {{1, EchoError::HostUnreachable, {}, 7, 0x0100000a}},
     1,
     true,
     true,
     ProbeResult::NoAnswer,
     1,
     EchoError::HostUnreachable},
    {"ErrorStatusFromTheTargetItself",
     {{1, EchoError::ProtocolUnreachable, {}, 7, kReplier}},
     1,
     true,
     true,
     ProbeResult::Answered,
     1},
    {"TtlExpiredAfterAnswers",
     {kAnswer, kAnswer, {1, EchoError::TtlExpiredInTransit, {}, 7, kRouter}},
     3,
     true,
     true,
     ProbeResult::NoAnswer,
     3,
     EchoError::TtlExpiredInTransit},
    {"CountOfOne", {kAnswer, kAnswer, kAnswer}, 1, true, true, ProbeResult::Answered, 1},
    {"Unbound",
     {kAnswer, kAnswer, kAnswer},
     3,
     false,
     true,
     ProbeResult::NoAnswer,
     0,
     EchoError::ServiceUnavailable},
    {"StackStartUpFails", {kAnswer, kAnswer, kAnswer}, 3, true, false, ProbeResult::StackFailed, 0},
    // Silence means nobody is there only when the echoes went out.
    {"EveryEchoRefused",
     {kRefused, kRefused, kRefused},
     3,
     true,
     true,
     ProbeResult::NotAllowed,
     3,
     EchoError::PermissionDenied},
    {"RefusedThenUnanswered",
     {kRefused, kRefused, kSilence},
     3,
     true,
     true,
     ProbeResult::NoAnswer,
     3,
     EchoError::TimedOut},
    {"RefusedThenAnswered", {kRefused, kRefused, kAnswer}},
};

void PrintTo(const SeriesCase& c, std::ostream* out) {
    *out << c.name;
}

class EchoSeriesTest : public testing::TestWithParam<SeriesCase> {};

TEST_P(EchoSeriesTest, LastEchoDecides) {
    const SeriesCase& c = GetParam();
    FakeIcmpService service(c.script, c.bound);
    // Clears what an earlier case left behind, so that the error checked below must come from this
    // series.
    SetLastEchoError(EchoError::None);

    const ProbeResult result =
        PingHost("192.168.0.2", c.count, CountingSocketsLayer::Layer(c.stackStarts));

    EXPECT_EQ(result, c.expected);
    EXPECT_EQ(service.requests.size(), c.echoesSent);
    // Holds for the unbound and the failed start as well, where both counts are 0.
    EXPECT_EQ(service.opened, service.closed) << "every handle is closed";
    EXPECT_EQ(CountingSocketsLayer::startUps, 1);
    // A start that failed must not be paired with a clean-up; one that succeeded needs exactly
    // one, even when no echo could be sent.
    EXPECT_EQ(CountingSocketsLayer::cleanUps, c.stackStarts ? 1 : 0);
    if (c.lastError != EchoError::None) {
        EXPECT_EQ(LastEchoError(), c.lastError);
    }
}

// The case names become part of the test names, so they must be unique and made of letters and
// digits.
INSTANTIATE_TEST_SUITE_P(Cases, EchoSeriesTest, testing::ValuesIn(kSeriesCases),
                         [](const auto& param) { return std::string(param.param.name); });

// The series counts every answered echo, so that the existence check can take any answer as
// a host; one that a single answer settles ends at it.
TEST(EchoSeriesEnd, CountsAnswersAndEndsAtTheFirstWhenAsked) {
    struct Case {
        const char* name;
        std::deque<ScriptedEcho> script;
        SeriesEnd end;
        ProbeResult result;
        int answered;
        std::size_t sent;
    };
    // The number answered and the result are separate: silence, answer, silence gives one answer
    // and still no success when the whole count is sent. Ending at the first answer turns silence,
    // answer into success after two echoes.
    const Case cases[] = {
        {"OnlySecondAnswered",
         {kSilence, kAnswer, kSilence},
         SeriesEnd::AfterCount,
         ProbeResult::NoAnswer,
         1,
         3},
        {"AllAnswered",
         {kAnswer, kAnswer, kAnswer},
         SeriesEnd::AfterCount,
         ProbeResult::Answered,
         3,
         3},
        {"FirstAnswerEndsIt",
         {kAnswer, kAnswer, kAnswer},
         SeriesEnd::AtFirstAnswer,
         ProbeResult::Answered,
         1,
         1},
        {"SecondAnswerEndsIt",
         {kSilence, kAnswer, kAnswer},
         SeriesEnd::AtFirstAnswer,
         ProbeResult::Answered,
         1,
         2},
        {"NoneAnswered",
         {kSilence, kSilence, kSilence},
         SeriesEnd::AtFirstAnswer,
         ProbeResult::NoAnswer,
         0,
         3},
    };
    for (const Case& c : cases) {
        // A new fake for each case, so that its requests count from zero and the unused rest of a
        // script is dropped.
        FakeIcmpService service(c.script);
        const EchoSeries series =
            SendEchoSeries("192.168.0.2", 3, c.end, CountingSocketsLayer::Layer(true));
        EXPECT_EQ(series.result, c.result) << c.name;
        EXPECT_EQ(series.answered, c.answered) << c.name;
        EXPECT_EQ(service.requests.size(), c.sent) << c.name;
    }
}

// The stop check is a plain function without arguments, so it reaches the fake through this
// pointer. A test that sets it must clear it again before its fake is gone.
const FakeIcmpService* g_service = nullptr;

// False until the fake has seen a request and true from then on, so a series that asks before each
// echo sends exactly one.
bool StopAfterTheFirstEcho() {
    return g_service != nullptr && !g_service->requests.empty();
}

// The caller's stop check ends the series before its next echo; a series cut short counts as
// unanswered whatever its echoes got.
TEST(EchoSeriesStop, EndsTheSeriesBeforeTheNextEcho) {
    FakeIcmpService service({kAnswer, kAnswer, kAnswer});
    g_service = &service;
    {
        // The inner block ends the scope before the second series, which must run without the
        // check.
        const EchoStopScope stop(&StopAfterTheFirstEcho);
        EXPECT_EQ(PingHost("192.168.0.2", 3, CountingSocketsLayer::Layer(true)),
                  ProbeResult::NoAnswer);
    }
    EXPECT_EQ(service.requests.size(), 1u);
    EXPECT_EQ(CountingSocketsLayer::cleanUps, 1);
    // Outside the scope the check no longer counts.
    EXPECT_EQ(PingHost("192.168.0.2", 2, CountingSocketsLayer::Layer(true)), ProbeResult::Answered);
    // One echo from the series cut short and two from the second, which together use up the script
    // of three.
    EXPECT_EQ(service.requests.size(), 3u);
    g_service = nullptr;
}

// The scope is the thread's own: a series of another thread, such as another device's try in a
// batch, is sent whole while it is alive.
TEST(EchoSeriesStop, LeavesOtherThreadsAlone) {
    FakeIcmpService service({kAnswer, kAnswer, kAnswer, kAnswer});
    g_service = &service;
    const EchoStopScope stop(&StopAfterTheFirstEcho);
    // The check is asked while no request has been seen, so this single echo goes out. From here
    // on the check says stop, and a scope shared by all threads would hold back the next series.
    EXPECT_EQ(PingHost("192.168.0.2", 1, CountingSocketsLayer::Layer(true)), ProbeResult::Answered);
    // Starts as a value that the test does not expect, so a thread that never stored its result
    // would be noticed.
    ProbeResult other = ProbeResult::StackFailed;
    // The join comes before the result and the requests are read, so neither needs a lock.
    std::thread([&] {
        other = PingHost("192.168.0.2", 3, CountingSocketsLayer::Layer(true));
    }).join();
    EXPECT_EQ(other, ProbeResult::Answered);
    // One echo from this thread and three from the other; fewer would mean that the check had
    // reached across.
    EXPECT_EQ(service.requests.size(), 4u);
    g_service = nullptr;
}

// The refusal comes before a handle is opened, and the cause is kept as the last error, so it can
// be told from a host that is silent.
TEST(EchoLibrary, LackingAnEntryLeavesItUnbound) {
    FakeIcmpService service({kAnswer}, /*complete=*/false);
    EXPECT_FALSE(IcmpLibrary::Instance().IsBound());
    EXPECT_EQ(PingHost("192.168.0.2", 1), ProbeResult::NoAnswer);
    EXPECT_EQ(service.opened, 0);
    EXPECT_EQ(LastEchoError(), EchoError::ServiceUnavailable);
}

// Holds in whatever order the tests run, because each fake binds the platform's entries again when
// it goes.
TEST(EchoLibrary, IsBoundToThePlatformServiceAtStart) {
    EXPECT_TRUE(IcmpLibrary::Instance().IsBound());
}

TEST(EchoRequest, CarriesTheSeriesParameters) {
    FakeIcmpService service({kAnswer, kAnswer, kAnswer});
    ASSERT_EQ(PingHost("192.168.0.2", 3), ProbeResult::Answered);

    ASSERT_EQ(service.requests.size(), 3u);
    for (const SeenRequest& request : service.requests) {
        EXPECT_EQ(request.destination, kReplier);
        EXPECT_EQ(request.options.ttl, 30);
        EXPECT_EQ(request.options.tos, 0);
        EXPECT_EQ(request.options.flags, 0);
        EXPECT_EQ(request.timeoutMs, 1000u);
        EXPECT_EQ(request.data, Bytes(32));
        // Room for one record and the 32 echoed bytes behind it.
        EXPECT_EQ(request.replySize, kIcmpEchoRecordSize + 32);
    }
}

// The engine's address value makes the very requests its dotted text makes, and says the same
// of the answers, with nothing formatted or resolved on the way.
TEST(EchoRequest, AnAddressValueSendsWhatItsTextSends) {
    for (const char* text : {"192.168.0.2", "10.0.200.255", "255.255.255.255"}) {
        const std::optional<Ipv4> address = ParseIpv4(text);
        ASSERT_TRUE(address.has_value());
        std::vector<SeenRequest> sent[2];
        EchoSeries series[2];
        // Round 0 sends to the text and round 1 to the value. The fake is made inside the loop, so
        // the first one is gone before the second binds itself.
        for (int byValue = 0; byValue < 2; ++byValue) {
            FakeIcmpService service({kSilence, kAnswer, kAnswer});
            // The system's own sockets layer: on Windows the text is resolved through it.
            series[byValue] = byValue != 0 ? SendEchoSeries(*address, 3, SeriesEnd::AfterCount)
                                           : SendEchoSeries(text, 3, SeriesEnd::AfterCount);
            // Taken out before the fake ends with this round.
            sent[byValue] = service.requests;
        }
        // Both sizes are asserted first, because the loop below indexes the two lists together.
        ASSERT_EQ(sent[1].size(), 3u) << text;
        ASSERT_EQ(sent[0].size(), sent[1].size()) << text;
        for (std::size_t i = 0; i < sent[1].size(); ++i) {
            EXPECT_EQ(sent[1][i].destination, sent[0][i].destination) << text;
            EXPECT_EQ(sent[1][i].data, sent[0][i].data) << text;
            EXPECT_EQ(sent[1][i].options.ttl, sent[0][i].options.ttl) << text;
            EXPECT_EQ(sent[1][i].timeoutMs, sent[0][i].timeoutMs) << text;
        }
        EXPECT_EQ(series[1].result, series[0].result) << text;
        EXPECT_EQ(series[1].answered, 2) << text;
        EXPECT_EQ(series[0].answered, 2) << text;
    }
}

TEST(EchoRequest, DontFragmentFlagWhenAsked) {
    FakeIcmpService service({kAnswer});
    EchoReply reply;
    // The last argument asks for the flag; the others are the values a series uses: a TTL of 30,
    // 1000 ms and 32 bytes.
    ASSERT_TRUE(SendEcho("192.168.0.2", reply, 30, 1000, 32, 0, 1));
    EXPECT_EQ(service.requests.at(0).options.flags, kIcmpFlagDontFragment);
}

TEST(EchoReplyRecord, FilledOnlyByAnAnsweredEcho) {
    // The third step has a wrong byte and a round trip of 3 instead of 7, so a reply filled in
    // before the data was checked would show.
    FakeIcmpService service({kAnswer, kSilence, {1, EchoError::None, OneWrongByte(), 3}});
    EchoReply reply;
    ASSERT_TRUE(SendEcho("192.168.0.2", reply, 30, 1000, 32, 0, 0));
    EXPECT_EQ(reply.m_address, kReplier);
    EXPECT_EQ(reply.m_roundTripTime, 7u);
    EXPECT_EQ(reply.m_status, EchoError::None);

    // Kept to compare with after a silent echo and a spoiled one, neither of which may touch the
    // caller's reply.
    const EchoReply answered = reply;
    EXPECT_FALSE(SendEcho("192.168.0.2", reply, 30, 1000, 32, 0, 0));
    EXPECT_FALSE(SendEcho("192.168.0.2", reply, 30, 1000, 32, 0, 0));
    EXPECT_EQ(reply.m_roundTripTime, answered.m_roundTripTime);
    EXPECT_EQ(reply.m_address, answered.m_address);
}

TEST(EchoReplyRecord, CarriesTheEchoedSizeNotTheSentOne) {
    // Of 32 bytes sent 20 come back; they match as far as they go, so the echo counts as answered.
    FakeIcmpService service(
        {{1, EchoError::None, std::vector<std::uint8_t>(20, kEchoPayloadByte)}});
    EchoReply reply;
    ASSERT_TRUE(SendEcho("192.168.0.2", reply, 30, 1000, 32, 0, 0));
    EXPECT_EQ(reply.m_dataSize, 20u);
}

struct TargetCase {
    const char* name;
    const char* text;
    const char* address;
};

void PrintTo(const TargetCase& c, std::ostream* out) {
    *out << c.text;
}

class EchoTarget : public testing::TestWithParam<TargetCase> {};

// Numeric text is taken as inet_aton reads it; the limited broadcast address is an address too.
TEST_P(EchoTarget, ResolvedForEveryEcho) {
    FakeIcmpService service({kAnswer, kAnswer});
    ASSERT_EQ(PingHost(GetParam().text, 2), ProbeResult::Answered);
    // The strict parser refuses short forms such as 10.1, so each case also gives its address in
    // full.
    const std::optional<Ipv4> address = ParseIpv4(GetParam().address);
    ASSERT_TRUE(address.has_value());
    std::uint32_t expected = 0; // network byte order, as the service takes it
    const Ipv4Octets octets = ToOctets(*address);
    // Copying the octets in their written order gives network byte order on any machine, with no
    // swap to get wrong.
    std::memcpy(&expected, octets.data(), sizeof expected);
    ASSERT_EQ(service.requests.size(), 2u);
    EXPECT_EQ(service.requests[0].destination, expected);
    EXPECT_EQ(service.requests[1].destination, expected);
}

// The short form puts its last number into all the remaining octets: 10.1 is 10.0.0.1. The host
// name needs a resolver that gives localhost as 127.0.0.1.
INSTANTIATE_TEST_SUITE_P(Cases, EchoTarget,
                         testing::Values(TargetCase{"Dotted", "10.0.200.255", "10.0.200.255"},
                                         TargetCase{"LimitedBroadcast", "255.255.255.255",
                                                    "255.255.255.255"},
                                         TargetCase{"ShortForm", "10.1", "10.0.0.1"},
                                         TargetCase{"HostName", "localhost", "127.0.0.1"}),
                         [](const auto& param) { return std::string(param.param.name); });

// The sizes tried lie just outside the range at either end, -1 and one above the maximum. They
// must be refused before the service is asked, which is why no request may be seen.
TEST(EchoRequest, PayloadOutsideTheServiceRangeIsRefused) {
    FakeIcmpService service({kAnswer, kAnswer});
    EchoReply reply;
    EXPECT_FALSE(SendEcho("192.168.0.2", reply, 30, 1000, -1, 0, 0));
    EXPECT_FALSE(SendEcho("192.168.0.2", reply, 30, 1000, kMaxEchoDataSize + 1, 0, 0));
    EXPECT_EQ(LastEchoError(), EchoError::InvalidParameter);
    EXPECT_TRUE(service.requests.empty());
}

} // namespace
