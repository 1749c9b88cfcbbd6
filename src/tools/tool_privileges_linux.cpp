#include "tools/tool_privileges.h"

#include "tools/tool_files.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <endian.h>
#include <linux/capability.h>
#include <sys/prctl.h>
#include <sys/statvfs.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace {

// Whether the file's capabilities hold CAP_NET_ADMIN in the permitted set with the effective
// flag, as setcap cap_net_admin=ep writes them.
bool CarriesNetAdmin(const std::string& path) {
    vfs_ns_cap_data data{};
    const ssize_t size = getxattr(path.c_str(), "security.capability", &data, sizeof data);
    if (size < static_cast<ssize_t>(XATTR_CAPS_SZ_1)) {
        return false;
    }
    const std::uint32_t magic = le32toh(data.magic_etc);
    return (magic & VFS_CAP_FLAGS_EFFECTIVE) != 0 &&
           (le32toh(data.data[0].permitted) & (1U << CAP_NET_ADMIN)) != 0;
}

} // namespace

std::string ToolsCannotChangeTables(const std::string& toolDir) {
    ToolPrivilegeFacts facts;
    facts.root = geteuid() == 0;
    facts.inheritsNetAdmin =
        prctl(PR_CAP_AMBIENT, PR_CAP_AMBIENT_IS_SET, CAP_NET_ADMIN, 0, 0) == 1;
    for (const Tool tool : {Tool::Arp, Tool::Route}) {
        const std::string path = ToolFilePath(toolDir, tool);
        // access() judges with the real user and groups, as the kernel's exec does for us.
        if (facts.deniedTool.empty() && access(path.c_str(), X_OK) != 0 && errno == EACCES) {
            facts.deniedTool = path;
        }
        if (facts.toolWithoutCapability.empty() && !CarriesNetAdmin(path)) {
            facts.toolWithoutCapability = path;
        }
    }
    facts.noNewPrivileges = prctl(PR_GET_NO_NEW_PRIVS, 0, 0, 0, 0) == 1;
    facts.capabilityBounded = prctl(PR_CAPBSET_READ, CAP_NET_ADMIN, 0, 0, 0) == 0;
    struct statvfs info {};
    if (statvfs(toolDir.c_str(), &info) == 0 && (info.f_flag & ST_NOSUID) != 0) {
        facts.nosuidDir = toolDir;
    }
    return ToolsCannotChangeTables(facts);
}
