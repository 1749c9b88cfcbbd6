// The lock that keeps two runs for one address apart, as the kernel keeps it on Linux: a name
// in the abstract namespace of Unix sockets, between processes and users, gone with its holder,
// and the holder told by the kernel.
#include "assign/address_lock.h"
#include "net/address_lock_socket_linux.h"

#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <fstream>
#include <grp.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr gid_t kToolsGroup = 64022;

// A process that holds the lock of `address` until it is killed, as `uid` with `groups` (when
// `uid` is not 0), listening on it as a run does or only bound to its name.
class Holder {
public:
    Holder(Ipv4 address, uid_t uid, std::vector<gid_t> groups, bool listens) {
        int ready[2];
        if (pipe(ready) != 0) {
            return;
        }
        m_pid = fork();
        if (m_pid == 0) {
            close(ready[0]);
            if (uid != 0 && (setgroups(groups.size(), groups.data()) != 0 || setgid(uid) != 0 ||
                             setuid(uid) != 0)) {
                _exit(1);
            }
            int fd = -1;
            if (listens) {
                if (BindAddressLock(address, fd) != 0) {
                    _exit(1);
                }
            } else {
                fd = socket(AF_UNIX, SOCK_STREAM, 0);
                sockaddr_un name{};
                name.sun_family = AF_UNIX;
                const std::string text = AddressLockName(address);
                std::memcpy(name.sun_path + 1, text.data(), text.size());
                if (bind(fd, reinterpret_cast<const sockaddr*>(&name),
                         static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 +
                                                text.size())) != 0) {
                    _exit(1);
                }
            }
            if (write(ready[1], "y", 1) != 1) {
                _exit(1);
            }
            for (;;) {
                pause();
            }
        }
        close(ready[1]);
        char taken = 0;
        m_ready = m_pid > 0 && read(ready[0], &taken, 1) == 1;
        close(ready[0]);
    }
    ~Holder() { Kill(); }
    Holder(const Holder&) = delete;
    Holder& operator=(const Holder&) = delete;

    bool Ready() const { return m_ready; }
    pid_t Pid() const { return m_pid; }
    void Kill() {
        if (m_pid > 0) {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, nullptr, 0);
            m_pid = -1;
        }
    }

private:
    pid_t m_pid = -1;
    bool m_ready = false;
};

// Another process holds the address until it ends, however it ends, and is named by the
// kernel: a killed holder's lock goes with it, leaving nothing behind.
TEST(AddressLockTest, AnotherProcessHoldsItUntilItIsKilled) {
    const Ipv4 address = *ParseIpv4("198.18.250.60");
    Holder holder(address, 0, {}, true);
    ASSERT_TRUE(holder.Ready());

    std::optional<LockHolder> found;
    ASSERT_EQ(FindAddressLockHolder(address, found), 0);
    ASSERT_TRUE(found.has_value());
    EXPECT_TRUE(found->identified);
    EXPECT_EQ(found->pid, holder.Pid());
    EXPECT_EQ(found->uid, getuid());
    EXPECT_TRUE(ProcessHoldsAddressLock(holder.Pid(), address));
    EXPECT_FALSE(ProcessHoldsAddressLock(getpid(), address));

    AddressLock lock;
    std::string error;
    EXPECT_EQ(AddressLock::Take({}, address, lock, error), LockResult::HeldElsewhere);
    holder.Kill();
    ASSERT_EQ(FindAddressLockHolder(address, found), 0);
    EXPECT_FALSE(found.has_value());
    EXPECT_EQ(AddressLock::Take({}, address, lock, error), LockResult::Taken) << error;
    EXPECT_TRUE(ProcessHoldsAddressLock(getpid(), address));
}

// A holder counts when it may be a run: root, this user, or a member of the tools' group (the
// group of the arp file), and one that does not say who it is. Anyone else's socket keeps no
// run out: the run goes on, naming it, and is kept apart from this process's other runs.
TEST(AddressLockTest, OnlyAHolderThatCanChangeTheTablesCounts) {
    if (geteuid() != 0) {
        GTEST_SKIP() << "needs root to act as other users";
    }
    TempDir tools;
    const std::string arp = (tools.Path() / "arp").string();
    std::ofstream(arp).put('\n');
    ASSERT_EQ(chown(arp.c_str(), 0, kToolsGroup), 0);
    const struct {
        const char* name;
        std::vector<gid_t> groups;
        bool listens;
        LockResult result;
    } cases[] = {
        {"a member", {kToolsGroup}, true, LockResult::HeldElsewhere},
        {"someone outside the group", {}, true, LockResult::Ignored},
        {"a holder that does not say who it is", {}, false, LockResult::HeldElsewhere},
    };
    const Ipv4 address = *ParseIpv4("198.18.250.61");
    for (const auto& c : cases) {
        Holder holder(address, 65533, c.groups, c.listens);
        ASSERT_TRUE(holder.Ready()) << c.name;
        AddressLock lock;
        std::string error;
        EXPECT_EQ(AddressLock::Take(tools.Path().string(), address, lock, error), c.result)
            << c.name << ": " << error;
        if (c.result == LockResult::Ignored) {
            EXPECT_EQ(error, "process " + std::to_string(holder.Pid()) + " of user 65533");
            EXPECT_TRUE(lock.Held());
            AddressLock second;
            EXPECT_EQ(AddressLock::Take(tools.Path().string(), address, second, error),
                      LockResult::HeldElsewhere);
        } else {
            EXPECT_FALSE(lock.Held()) << c.name;
        }
    }
}

} // namespace
