// quillon-devsim: a network device on a wire, for trying and testing the assignment without
// hardware. It listens on one interface through a packet socket, so the kernel's own stack on
// that side stays out of the way (the interface needs no address).
#include "devsim/device.h"
#include "devsim/options.h"

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <deque>
#include <linux/if_ether.h>
#include <linux/if_packet.h>
#include <net/if.h>
#include <optional>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

using devsim::Clock;

volatile std::sig_atomic_t g_stopRequested = 0;

extern "C" void OnStopSignal(int /*signal*/) {
    g_stopRequested = 1;
}

void Log(const std::string& line) {
    std::printf("quillon-devsim: %s\n", line.c_str());
    std::fflush(stdout);
}

void Fail(const std::string& what) {
    std::fprintf(stderr, "quillon-devsim: %s: %s\n", what.c_str(), std::strerror(errno));
}

// A raw packet socket bound to one interface, in promiscuous mode so that frames for the
// device's own hardware address reach it whatever the interface's address is.
class PacketSocket final {
public:
    PacketSocket() = default;
    ~PacketSocket() {
        if (m_fd >= 0) {
            close(m_fd);
        }
    }
    PacketSocket(const PacketSocket&) = delete;
    PacketSocket& operator=(const PacketSocket&) = delete;

    bool Open(const std::string& interfaceName) {
        m_ifindex = static_cast<int>(if_nametoindex(interfaceName.c_str()));
        if (m_ifindex == 0) {
            Fail("interface " + interfaceName); // ENODEV: no such interface in this namespace
            return false;
        }
        // Protocol 0 receives nothing until bind names the interface, so no frame of another
        // interface can slip in between. EPERM here means the process lacks CAP_NET_RAW.
        m_fd = socket(AF_PACKET, SOCK_RAW | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        if (m_fd < 0) {
            Fail("packet socket");
            return false;
        }
        sockaddr_ll address{};
        address.sll_family = AF_PACKET;
        address.sll_protocol = htons(ETH_P_ALL);
        address.sll_ifindex = m_ifindex;
        if (bind(m_fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
            Fail("bind to " + interfaceName);
            return false;
        }
        packet_mreq membership{};
        membership.mr_ifindex = m_ifindex;
        membership.mr_type = PACKET_MR_PROMISC;
        if (setsockopt(m_fd, SOL_PACKET, PACKET_ADD_MEMBERSHIP, &membership, sizeof membership) !=
            0) {
            Fail("promiscuous mode on " + interfaceName);
            return false;
        }
        // Our own replies would come back as outgoing frames; kernels before 4.20 lack the
        // option (ENOPROTOOPT), and Receive filters those frames anyway.
        const int one = 1;
        (void)setsockopt(m_fd, SOL_PACKET, PACKET_IGNORE_OUTGOING, &one, sizeof one);
        return true;
    }

    int Fd() const { return m_fd; }

    // One received frame into `buffer`; 0 when none is waiting, -1 on an error.
    ssize_t Receive(std::vector<std::uint8_t>& buffer) {
        for (;;) {
            sockaddr_ll from{};
            socklen_t fromSize = sizeof from;
            const ssize_t n = recvfrom(m_fd, buffer.data(), buffer.size(), 0,
                                       reinterpret_cast<sockaddr*>(&from), &fromSize);
            if (n < 0) {
                if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) {
                    return 0;
                }
                // ENETDOWN: the interface went down for a moment; keep listening.
                if (errno == ENETDOWN) {
                    return 0;
                }
                return -1;
            }
            if (from.sll_pkttype != PACKET_OUTGOING) {
                return n;
            }
        }
    }

    void Send(const std::vector<std::uint8_t>& frame) {
        sockaddr_ll address{};
        address.sll_family = AF_PACKET;
        address.sll_protocol = htons(ETH_P_ALL);
        address.sll_ifindex = m_ifindex;
        address.sll_halen = ETH_ALEN;
        std::memcpy(address.sll_addr, frame.data(), ETH_ALEN);
        // A lost reply is what a real device's would be too; say so and go on (ENOBUFS, or
        // ENETDOWN while the wire is down).
        if (sendto(m_fd, frame.data(), frame.size(), 0, reinterpret_cast<const sockaddr*>(&address),
                   sizeof address) < 0) {
            Fail("send");
        }
    }

private:
    int m_fd = -1;
    int m_ifindex = 0;
};

struct PendingReply {
    Clock::time_point due;
    std::vector<std::uint8_t> frame;
};

// SIGINT and SIGTERM stay blocked except inside ppoll, so a stop request can never fall
// between the check of the flag and the wait.
bool InstallStopSignals(sigset_t& waitMask) {
    struct sigaction action {};
    action.sa_handler = OnStopSignal;
    sigemptyset(&action.sa_mask);
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    if (sigaction(SIGINT, &action, nullptr) != 0 || sigaction(SIGTERM, &action, nullptr) != 0 ||
        sigprocmask(SIG_BLOCK, &stopSignals, &waitMask) != 0) {
        Fail("signal handlers");
        return false;
    }
    sigdelset(&waitMask, SIGINT);
    sigdelset(&waitMask, SIGTERM);
    return true;
}

int Run(const devsim::Options& options) {
    sigset_t waitMask;
    if (!InstallStopSignals(waitMask)) {
        return 1;
    }
    PacketSocket socket;
    if (!socket.Open(options.interfaceName)) {
        return 1;
    }
    std::vector<devsim::Device> devices;
    for (const devsim::DeviceConfig& config : devsim::DeviceConfigs(options)) {
        devices.emplace_back(config);
        devices.back().PowerOn(Clock::now());
    }
    const auto delay = std::chrono::milliseconds(options.device.replyDelayMs);
    std::deque<PendingReply> pending; // the delay is fixed, so due times only grow

    std::string start =
        "listening on " + options.interfaceName + " as " + devsim::FormatMac(devices.front().Mac());
    if (devices.size() > 1) {
        start += " to " + devsim::FormatMac(devices.back().Mac());
    }
    if (devices.front().Address()) {
        start += ", owning " + devsim::FormatIpv4(*devices.front().Address());
    }
    Log(start);

    // With several devices, each line says whose it is.
    const auto logFor = [&devices](const devsim::Device& device, const std::string& note) {
        if (!note.empty()) {
            Log(devices.size() > 1 ? devsim::FormatMac(device.Mac()) + ": " + note : note);
        }
    };

    std::vector<std::uint8_t> buffer(65536);
    while (g_stopRequested == 0) {
        std::optional<Clock::time_point> next;
        if (!pending.empty()) {
            next = pending.front().due;
        }
        for (const devsim::Device& device : devices) {
            const auto due = device.NextDue();
            if (due && (!next || *due < *next)) {
                next = due;
            }
        }
        timespec timeout{};
        const timespec* wait = nullptr;
        if (next) {
            const auto left = std::max(Clock::duration::zero(), *next - Clock::now());
            const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(left).count();
            timeout.tv_sec = static_cast<time_t>(ns / 1000000000);
            timeout.tv_nsec = static_cast<long>(ns % 1000000000);
            wait = &timeout;
        }
        pollfd entry{socket.Fd(), POLLIN, 0};
        const int ready = ppoll(&entry, 1, wait, &waitMask);
        if (ready < 0 && errno != EINTR) {
            Fail("poll");
            return 1;
        }
        if (ready > 0) {
            for (;;) {
                const ssize_t n = socket.Receive(buffer);
                if (n < 0) {
                    Fail("receive");
                    return 1;
                }
                if (n == 0) {
                    break;
                }
                const auto frame = std::span(buffer.data(), static_cast<std::size_t>(n));
                // Every device sees every frame, as on a shared wire; each picks its own.
                for (devsim::Device& device : devices) {
                    devsim::Reaction reaction = device.Receive(frame);
                    logFor(device, reaction.note);
                    if (reaction.reply.empty()) {
                        continue;
                    }
                    if (reaction.isEchoReply && delay.count() > 0) {
                        pending.push_back({Clock::now() + delay, std::move(reaction.reply)});
                    } else {
                        socket.Send(reaction.reply);
                    }
                }
            }
        }
        const Clock::time_point now = Clock::now();
        while (!pending.empty() && pending.front().due <= now) {
            socket.Send(pending.front().frame);
            pending.pop_front();
        }
        for (devsim::Device& device : devices) {
            for (const devsim::Reaction& frame : device.Due(now)) {
                socket.Send(frame.reply);
                logFor(device, frame.note);
            }
        }
    }
    Log("stopped");
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    std::string error;
    const auto options = devsim::ParseOptions(args, error);
    if (!options) {
        std::fprintf(stderr, "quillon-devsim: %s\n%s", error.c_str(), devsim::kUsage);
        return 2;
    }
    if (options->help) {
        std::fputs(devsim::kUsage, stdout);
        return 0;
    }
    return Run(*options);
}
