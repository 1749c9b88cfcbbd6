#pragma once

#include "net/address_text.h"

#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

// The lock of an address among the runs of one network namespace: a listening Unix socket
// bound to the name "quillon/address/<address>" in the abstract namespace. The kernel keeps
// that namespace apart for each network namespace (the tables a run changes), gives a name to
// one socket at a time, and frees it when the socket's last descriptor closes, however its
// process ends. So nothing is left behind, there is no file anyone could place, link or fill
// in its stead, and the kernel says who holds it (SO_PEERCRED on a connection).

// Who holds the lock of an address.
struct LockHolder {
    // False when the socket bound to the name takes no connection (a run between its bind and
    // its listen, or a process that binds names and listens on none): the kernel then says
    // only that the name is taken.
    bool identified = false;
    pid_t pid = 0;
    uid_t uid = 0;
    gid_t gid = 0;
    std::vector<gid_t> groups; // supplementary
};

// The lock's name, without the leading zero byte of the abstract namespace.
std::string AddressLockName(Ipv4 address);

// Takes the lock of `address`: 0 with `fd` holding it until it is closed, EADDRINUSE when
// another socket holds it, or the errno of the failure.
int BindAddressLock(Ipv4 address, int& fd);

// Who holds the lock of `address`: 0 with `holder` empty when nobody does, 0 with the holder,
// or the errno of what kept it from being told.
int FindAddressLockHolder(Ipv4 address, std::optional<LockHolder>& holder);

// Whether the lock `holder` holds counts: it may be a run, for it is root, the user `self`, or
// in the tools' group `toolsGroup` (the group of the arp and route files). A holder that cannot
// be identified counts. Anyone else cannot change the tables, and its socket is only in the way.
bool HolderCounts(const LockHolder& holder, uid_t self, std::optional<gid_t> toolsGroup);

// The group the file `path` belongs to, when it can be read.
std::optional<gid_t> FileGroup(const std::string& path);

// "process 1234 of user 1001", or what is known of an unidentified holder.
std::string DescribeHolder(const LockHolder& holder);

// Whether the process `pid` holds the lock of `address` (has its socket open). False when that
// cannot be told.
bool ProcessHoldsAddressLock(pid_t pid, Ipv4 address);
