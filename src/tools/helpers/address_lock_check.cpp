#include "tools/helpers/address_lock_check.h"

#include "net/address_lock_socket_linux.h"
#include "tools/helpers/tool_report.h"

#include <cerrno>
#include <cstring>
#include <optional>
#include <string>
#include <unistd.h>

namespace {

// A name that keeps being taken and let go between a bind and the look at its holder.
constexpr int kMostAttempts = 8;

} // namespace

int CheckAddressLock(std::string_view what, Ipv4 address) {
    const std::string ip = FormatIpv4(address);
    for (int attempt = 0; attempt < kMostAttempts; ++attempt) {
        // Free, it is held for this change until the helper ends, so that no run begins on the
        // address between this look and the change.
        int fd = -1;
        const int error = BindAddressLock(address, fd);
        if (error == 0) {
            return kExitDone; // fd stays open: the helper's end closes it
        }
        if (error != EADDRINUSE) {
            return ReportFailure(what, "cannot tell whether another run is setting " + ip + ": " +
                                           std::strerror(error));
        }
        if (ProcessHoldsAddressLock(getppid(), address)) {
            return kExitDone; // the run that started this helper
        }
        std::optional<LockHolder> holder;
        if (const int found = FindAddressLockHolder(address, holder); found != 0) {
            return ReportFailure(what, "cannot tell whether another run is setting " + ip + ": " +
                                           std::strerror(found));
        }
        if (!holder) {
            continue; // let go since the bind
        }
        if (!HolderCounts(*holder, getuid(), FileGroup("/proc/self/exe"))) {
            return kExitDone; // one that cannot change the tables keeps nobody out
        }
        return ReportNotAllowed(what, "another run is setting " + ip + " (" +
                                          DescribeHolder(*holder) + ")");
    }
    return ReportFailure(what, "cannot tell whether another run is setting " + ip +
                                   ": its lock keeps changing hands");
}
