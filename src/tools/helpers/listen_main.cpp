// listen [--seconds N] [--no-sweep] [--probe ADDRESS] INTERFACE...
// Hears the devices on the links of the interfaces named: one packet socket on each, whose
// locked filter lets through only ARP and the UDP datagrams of BOOTP and DHCP, and a line on
// standard output for each frame heard (the format of net/heard_line.h). It sends only ARP
// requests: one to every address of each interface's own subnet, as the kernel has it (at most
// the /22 around the interface's address), and the probe asked for. Installed with the
// capability cap_net_raw for the members of the tools' group, it opens its sockets, drops the
// capability, and then can do nothing but that: no other argument, address or subnet, at most
// kMostMemberSeconds, and it ends with the process that started it.
// Exit status: 0 done; 1 the system refused (one line on standard error); 2 bad arguments or
// an interface or address it may not use (one line, nothing sent).
#include "net/address_text.h"
#include "net/arp_packet.h"
#include "net/dhcp_client_message.h"
#include "net/heard_line.h"
#include "net/interface_descriptions.h"
#include "net/kernel_sweep.h"
#include "tools/helpers/client_datagram.h"
#include "tools/helpers/listen_arguments.h"
#include "tools/helpers/listen_socket_linux.h"

#include <linux/capability.h>
#include <linux/if_ether.h>
#include <linux/if_packet.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>
#include <unordered_set>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Paced as ARP sweeps are commonly paced: a frame every 2 ms, each unanswered address asked a
// second time, and half a second for late answers after the last.
constexpr std::chrono::microseconds kSweepPace{2000};
constexpr int kSweepTries = 2;
constexpr std::chrono::milliseconds kLateAnswers{500};

volatile std::sig_atomic_t g_ending = 0;

void OnEndSignal(int) {
    g_ending = 1;
}

struct Adapter {
    InterfaceDescription description; // its first IPv4 address and prefix
    ListenSocket socket;
    std::vector<Ipv4> sweep;           // the addresses its sweep asks, in order
    std::unordered_set<Ipv4> answered; // those that answered
    bool failed = false;               // sending failed for good; it only listens now
    bool swept = false;                // the swept line is out
};

// One address to ask, and on which adapter.
struct Ask {
    std::size_t adapter = 0;
    Ipv4 address = 0;
    bool probe = false;
};

int Refuse(const std::string& line) {
    std::fprintf(stderr, "listen: %s\n", line.c_str());
    return 2;
}

// Drops every capability the file gave: from here on the process can only use what it has
// open. Also no new privilege through any program it might start.
bool DropCapabilities() {
    __user_cap_header_struct header{};
    header.version = _LINUX_CAPABILITY_VERSION_3;
    __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3]{};
    return syscall(SYS_capset, &header, data) == 0 && prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0;
}

// Writes a line; false once standard output is gone (the reader ended).
bool Say(const HeardLine& line) {
    const std::string text = HeardLineText(line) + "\n";
    return std::fputs(text.c_str(), stdout) >= 0;
}

// The line a frame heard on `adapter` makes, or nothing; counts what it cannot read.
void Hear(const Adapter& adapter, const ReceivedFrame& frame, std::uint64_t& malformed,
          std::vector<HeardLine>& lines, std::unordered_set<Ipv4>& answered) {
    const unsigned index = adapter.description.index;
    if (frame.protocol == ETH_P_ARP) {
        const std::optional<ArpPacket> packet = ParseArpPacket(frame.Bytes());
        if (!packet) {
            ++malformed;
            return;
        }
        if (packet->operation == ArpPacket::Operation::Reply &&
            packet->targetIp == adapter.description.address && packet->senderIp != 0) {
            answered.insert(packet->senderIp);
        }
        lines.push_back(HeardArp{index, KindOfArp(*packet), *packet});
        return;
    }
    const std::optional<std::span<const std::uint8_t>> payload = ClientDatagram(frame.Bytes());
    if (!payload) {
        ++malformed;
        return;
    }
    if (payload->empty()) {
        return; // a server's answer: nothing a device said of itself
    }
    const std::optional<DhcpClientMessage> message = ParseDhcpClientMessage(*payload);
    if (!message) {
        ++malformed;
        return;
    }
    malformed += message->optionsCut ? 1u : 0u;
    lines.push_back(HeardDhcp{index, *message});
}

} // namespace

int main(int argc, char** argv) {
    // Ends with the process that started it: the kernel's signal when it dies, and a look at
    // whether it died already, before the signal was asked for.
    const pid_t parent = getppid();
    if (prctl(PR_SET_PDEATHSIG, SIGTERM, 0, 0, 0) != 0 || getppid() != parent) {
        return 1;
    }
    struct sigaction ending {};
    ending.sa_handler = OnEndSignal;
    sigemptyset(&ending.sa_mask);
    // A reader that left: writes fail, and the run ends.
    struct sigaction ignored {};
    ignored.sa_handler = SIG_IGN;
    sigemptyset(&ignored.sa_mask);
    if (sigaction(SIGPIPE, &ignored, nullptr) != 0 || sigaction(SIGTERM, &ending, nullptr) != 0 ||
        sigaction(SIGINT, &ending, nullptr) != 0 || sigaction(SIGHUP, &ending, nullptr) != 0) {
        std::fprintf(stderr, "listen: cannot handle signals: %s\n", std::strerror(errno));
        return 1;
    }

    std::string problem;
    const std::optional<ListenArguments> arguments = ParseListenArguments(
        {argv + std::min(argc, 1), static_cast<std::size_t>(std::max(argc - 1, 0))}, problem);
    if (!arguments) {
        std::fprintf(stderr, "listen: %s\n%s", problem.c_str(), kListenUsage);
        return 2;
    }
    std::uint32_t seconds = arguments->seconds;
    if (getuid() != 0 && seconds > kMostMemberSeconds) {
        seconds = kMostMemberSeconds;
        std::fprintf(stderr, "listen: at most %u seconds for users other than root\n", seconds);
    }

    std::vector<InterfaceDescription> interfaces;
    if (!ReadInterfaceDescriptions(interfaces)) {
        std::fprintf(stderr, "listen: cannot read this computer's interfaces: %s\n",
                     std::strerror(errno));
        return 1;
    }
    std::vector<Adapter> adapters;
    for (const std::string& name : arguments->interfaces) {
        const auto found =
            std::find_if(interfaces.begin(), interfaces.end(), [&](const InterfaceDescription& d) {
                return d.name == name && d.hasAddress;
            });
        if (found == interfaces.end()) {
            const bool exists =
                std::any_of(interfaces.begin(), interfaces.end(),
                            [&](const InterfaceDescription& d) { return d.name == name; });
            return Refuse(
                name + (exists ? " has no IPv4 address" : " is not an interface of this computer"));
        }
        if (found->kind != LinkKind::Ethernet || found->noArp || found->pointToPoint) {
            return Refuse(name + " does not resolve addresses by ARP");
        }
        Adapter adapter;
        adapter.description = *found;
        adapter.sweep = SweepAddresses({found->index, found->address, found->prefixLength});
        adapters.push_back(std::move(adapter));
    }
    std::vector<Ask> asks;
    std::size_t sweepFrom = 0; // where the sweep's asks begin, after the probe
    if (arguments->probe) {
        sweepFrom = 1;
        const Ipv4 wanted = *arguments->probe;
        const auto on = std::find_if(adapters.begin(), adapters.end(), [&](const Adapter& a) {
            return std::binary_search(a.sweep.begin(), a.sweep.end(), wanted);
        });
        if (on == adapters.end()) {
            return Refuse(FormatIpv4(wanted) +
                          " is not a host address of the subnet of an interface named");
        }
        asks.push_back({static_cast<std::size_t>(on - adapters.begin()), wanted, true});
    }

    for (Adapter& adapter : adapters) {
        const std::string name = adapter.description.name;
        if (const int error = adapter.socket.Open(adapter.description.index); error != 0) {
            std::fprintf(stderr, "listen: cannot listen on %s: %s\n", name.c_str(),
                         ListenErrorText(error).c_str());
            return 1;
        }
    }
    if (!DropCapabilities()) {
        std::fprintf(stderr, "listen: cannot drop the capability: %s\n", std::strerror(errno));
        return 1;
    }

    // The sweep asks the adapters' addresses in turns, so that each link sees its frames
    // spread out; the second try asks only the addresses that did not answer the first.
    std::size_t longest = 0;
    for (const Adapter& adapter : adapters) {
        longest = std::max(longest, arguments->sweep ? adapter.sweep.size() : 0);
    }
    for (std::size_t i = 0; i < longest; ++i) {
        for (std::size_t a = 0; a < adapters.size(); ++a) {
            if (i < adapters[a].sweep.size()) {
                asks.push_back({a, adapters[a].sweep[i], false});
            }
        }
    }

    std::vector<HeardLine> lines{HeardHeader{}};
    for (const Adapter& adapter : adapters) {
        lines.push_back(HeardListening{adapter.description.index, adapter.socket.Mac(),
                                       adapter.description.address,
                                       adapter.description.prefixLength});
    }
    const Clock::time_point start = Clock::now();
    const Clock::time_point deadline = start + std::chrono::seconds(seconds);
    Clock::time_point nextAsk = start;
    // Nothing to ask: the sweep is over at once.
    Clock::time_point sweepOver = asks.empty() ? start : Clock::time_point::max();
    std::size_t asked = 0;
    int tries = 1;
    std::uint64_t frames = 0;
    std::uint64_t malformed = 0;
    bool reader = true;
    std::vector<pollfd> polls;
    for (const Adapter& adapter : adapters) {
        polls.push_back({adapter.socket.Descriptor(), POLLIN, 0});
    }

    while (reader && g_ending == 0 && getppid() == parent) {
        for (const HeardLine& line : lines) {
            reader = reader && Say(line);
        }
        lines.clear();
        reader = reader && std::fflush(stdout) == 0;
        const Clock::time_point now = Clock::now();
        if (now >= deadline || !reader) {
            break;
        }
        // The next request, when its time has come.
        if (asked < asks.size() && now >= nextAsk) {
            const Ask ask = asks[asked++];
            Adapter& adapter = adapters[ask.adapter];
            if (!adapter.failed && (ask.probe || !adapter.answered.contains(ask.address))) {
                const ArpPacket request = ArpRequest(
                    adapter.socket.Mac(), ask.probe ? 0 : adapter.description.address, ask.address);
                if (const int error = adapter.socket.Broadcast(ArpPacketBytes(request));
                    error != 0 && error != EAGAIN && error != ENOBUFS) {
                    adapter.failed = true; // said once; the adapter goes on listening
                    std::fprintf(stderr, "listen: cannot send on %s: %s\n",
                                 adapter.description.name.c_str(), ListenErrorText(error).c_str());
                }
                // On time, the pace holds; late (the process was held up), no burst follows.
                nextAsk = std::max(nextAsk + kSweepPace, now + kSweepPace / 2);
            }
            if (asked == asks.size() && tries < kSweepTries && sweepFrom < asks.size()) {
                ++tries;
                asked = sweepFrom; // the probe goes once
            }
            if (asked == asks.size() && sweepOver == Clock::time_point::max()) {
                sweepOver = now + kLateAnswers;
            }
        }
        if (now >= sweepOver) {
            for (Adapter& adapter : adapters) {
                if (!adapter.swept && arguments->sweep) {
                    adapter.swept = true;
                    lines.push_back(HeardSwept{adapter.description.index,
                                               static_cast<std::uint32_t>(adapter.sweep.size())});
                }
            }
            sweepOver = Clock::time_point::min(); // said
        }
        if (!lines.empty()) {
            continue;
        }
        Clock::time_point wake = deadline;
        if (asked < asks.size()) {
            wake = std::min(wake, nextAsk);
        }
        if (sweepOver != Clock::time_point::min()) {
            wake = std::min(wake, sweepOver);
        }
        const auto wait = std::chrono::duration_cast<std::chrono::nanoseconds>(
            std::max(wake - Clock::now(), Clock::duration::zero()));
        // At most a second between looks at the parent, should its signal be lost.
        const timespec timeout{
            static_cast<time_t>(std::min<std::int64_t>(wait.count() / 1000000000, 1)),
            wait.count() >= 1000000000 ? 0 : static_cast<long>(wait.count() % 1000000000)};
        const int ready = ppoll(polls.data(), polls.size(), &timeout, nullptr);
        if (ready < 0) {
            if (errno == EINTR) {
                continue;
            }
            std::fprintf(stderr, "listen: cannot wait for frames: %s\n", std::strerror(errno));
            return 1;
        }
        for (std::size_t a = 0; a < adapters.size() && ready > 0; ++a) {
            if ((polls[a].revents & POLLIN) == 0) {
                if ((polls[a].revents & (POLLERR | POLLNVAL)) != 0) {
                    const int error = adapters[a].socket.PendingError();
                    std::fprintf(stderr, "listen: %s: %s\n", adapters[a].description.name.c_str(),
                                 ListenErrorText(error).c_str());
                    polls[a].fd = -1; // poll skips it from now on
                }
                continue;
            }
            // What is there now, at most a batch, so that one busy link cannot starve the rest.
            for (int n = 0; n < 64; ++n) {
                ReceivedFrame frame;
                const int error = adapters[a].socket.Receive(frame);
                if (error == EAGAIN) {
                    break;
                }
                if (error != 0) {
                    std::fprintf(stderr, "listen: cannot read from %s: %s\n",
                                 adapters[a].description.name.c_str(),
                                 ListenErrorText(error).c_str());
                    polls[a].fd = -1;
                    break;
                }
                if (frame.outgoing) {
                    continue; // this computer's own
                }
                ++frames;
                Hear(adapters[a], frame, malformed, lines, adapters[a].answered);
            }
        }
    }
    if (reader) {
        Say(HeardEnd{frames, malformed});
        std::fflush(stdout);
    }
    return 0;
}
