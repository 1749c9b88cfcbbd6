/*
 * Finds out from the kernel whether the arp and route tools can change the tables, and words the
 * answer. The overload taking a directory fills a ToolPrivilegeFacts from the process and the two
 * tool files, then hands it to the overload taking facts, which reports the first obstacle in its
 * order of checks.
 */
#include "tools/tool_privileges.h"

#include "tools/file_capability_linux.h"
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

constexpr const char* kCannot = "The ARP and route tools cannot change the tables: ";

} // namespace

bool FileCarriesCapability(const std::string& path, int capability) {
    vfs_ns_cap_data data{};
    const ssize_t size = getxattr(path.c_str(), "security.capability", &data, sizeof data);
    // A failed getxattr gives -1, which the signed cast keeps below the smallest valid size. Only
    // data[0], holding capabilities 0 to 31, is consulted.
    if (size < static_cast<ssize_t>(XATTR_CAPS_SZ_1) || capability < 0 || capability > 31) {
        return false;
    }
    // The attribute is stored little-endian whatever the machine.
    const std::uint32_t magic = le32toh(data.magic_etc);
    // Permitted alone is not enough: without the effective flag the capability is not active when
    // the tool starts. CAP_NET_ADMIN is 12, so its mask is 0x1000.
    return (magic & VFS_CAP_FLAGS_EFFECTIVE) != 0 &&
           (le32toh(data.data[0].permitted) & (1U << capability)) != 0;
}

std::string ToolsCannotChangeTables(const ToolPrivilegeFacts& facts) {
    if (facts.root || facts.inheritsNetAdmin) {
        return {};
    }
    if (!facts.deniedTool.empty()) {
        return std::string(kCannot) + "add yourself to the group " QUILLON_TOOLS_GROUP
                                      " and log in again, or run as root";
    }
    if (!facts.toolWithoutCapability.empty()) {
        return std::string(kCannot) + facts.toolWithoutCapability +
               " lacks the capability cap_net_admin; give it with sudo setcap "
               "cap_net_admin=ep " +
               facts.toolWithoutCapability + ", or run as root";
    }
    if (!facts.nosuidDir.empty()) {
        return std::string(kCannot) + facts.nosuidDir +
               " lies on a file system mounted nosuid, where capabilities of files do not "
               "apply; run as root";
    }
    if (facts.noNewPrivileges) {
        return std::string(kCannot) + "this program runs with no_new_privs, which keeps the "
                                      "tools from their capability; run as root";
    }
    if (facts.capabilityBounded) {
        return std::string(kCannot) + "CAP_NET_ADMIN is outside this program's capability "
                                      "bounding set; run as root";
    }
    return {};
}

std::string ToolsCannotChangeTables(const std::string& toolDir) {
    ToolPrivilegeFacts facts;
    facts.root = geteuid() == 0;
    // An error gives -1 and counts as not set.
    facts.inheritsNetAdmin = prctl(PR_CAP_AMBIENT, PR_CAP_AMBIENT_IS_SET, CAP_NET_ADMIN, 0, 0) == 1;
    for (const Tool tool : {Tool::Arp, Tool::Route}) {
        const std::string path = ToolFilePath(toolDir, tool);
        // access() judges with the real user and groups, as the kernel's exec does for us.
        if (facts.deniedTool.empty() && access(path.c_str(), X_OK) != 0 && errno == EACCES) {
            facts.deniedTool = path;
        }
        // A tool file that does not exist lands here too, since its attribute cannot be read. The
        // empty() test keeps the first path, arp before route.
        if (facts.toolWithoutCapability.empty() && !FileCarriesCapability(path, CAP_NET_ADMIN)) {
            facts.toolWithoutCapability = path;
        }
    }
    facts.noNewPrivileges = prctl(PR_GET_NO_NEW_PRIVS, 0, 0, 0, 0) == 1;
    // Zero means dropped from the set; an error, -1, does not count as bounded.
    facts.capabilityBounded = prctl(PR_CAPBSET_READ, CAP_NET_ADMIN, 0, 0, 0) == 0;
    struct statvfs info {};
    // If statvfs fails, nosuidDir stays empty and no mount is blamed.
    if (statvfs(toolDir.c_str(), &info) == 0 && (info.f_flag & ST_NOSUID) != 0) {
        facts.nosuidDir = toolDir;
    }
    return ToolsCannotChangeTables(facts);
}
