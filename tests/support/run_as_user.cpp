/*
 * Prepares program files that carry a capability and builds the command prefix that runs them as
 * an ordinary user. The reason check tells whether that can work here; the directories must then
 * be passable and the files granted their capability before the prefix is of use.
 */
#include "support/run_as_user.h"

#include "support/netns.h"

#include <filesystem>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

std::string AsTestUser(bool member) {
    // setpriv keeps its capabilities up to its own exec, which would pass any permission check:
    // env makes the second exec, as the user with no capability left.
    return "setpriv --reuid=" + std::to_string(kTestUser) +
           " --regid=" + std::to_string(kTestUserGroup) +
           (member ? " --groups=" + std::to_string(kTestToolsGroup) : " --clear-groups") +
           " --inh-caps=-all -- env";
}

std::string RunAsUserUnavailableReason(const std::string& dir) {
    if (geteuid() != 0) {
        return "needs root to hand files a capability and run them as another user";
    }
    if (RunShell("command -v setpriv >/dev/null 2>&1 && command -v setcap >/dev/null 2>&1") != 0) {
        return "needs setpriv (util-linux) and setcap (libcap2-bin)";
    }
    struct statvfs info {};
    if (statvfs(dir.c_str(), &info) != 0 || (info.f_flag & ST_NOSUID) != 0) {
        return "the temporary directory " + dir +
               " is on a file system mounted nosuid, where "
               "file capabilities do not apply";
    }
    return {};
}

// Walks from `dir` up to, but not including, the root. Only missing search bits are added, so mode
// 0700 becomes 0711: others can pass through but not list the directory.
bool MakeReachable(const std::string& dir) {
    for (std::filesystem::path path = dir; !path.empty() && path != path.root_path();
         path = path.parent_path()) {
        struct stat info {};
        if (stat(path.c_str(), &info) != 0) {
            return false;
        }
        if ((info.st_mode & 0011) != 0011 && chmod(path.c_str(), info.st_mode | 0011) != 0) {
            return false;
        }
    }
    return true;
}

bool GrantNetAdmin(const std::string& file, gid_t group) {
    // The order matters: the kernel drops a file's capabilities when its owner is changed, so
    // setcap comes last. Mode 0750 keeps users outside the group from running the file.
    return chown(file.c_str(), 0, group) == 0 && chmod(file.c_str(), 0750) == 0 &&
           RunShell("setcap cap_net_admin=ep '" + file + "'") == 0;
}
