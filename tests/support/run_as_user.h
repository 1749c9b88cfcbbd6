#pragma once

#include <string>
#include <sys/types.h>

// Running programs as the people who use them: a user other than root, with or without the
// tools' group, while the arp and route files carry CAP_NET_ADMIN as an installation gives it.

// A user and group that no account on a test machine has: what the kernel checks is the numbers.
inline constexpr uid_t kTestUser = 64021;
inline constexpr gid_t kTestUserGroup = 64021;
inline constexpr gid_t kTestToolsGroup = 64022;

// The command prefix that runs what follows as kTestUser (primary group kTestUserGroup), with
// kTestToolsGroup as supplementary group when `member`, and no capability of its own.
std::string AsTestUser(bool member);

// Empty when this process can run programs as another user with file capabilities in `dir`
// (root, setpriv and setcap present, `dir` on a file system that honours capabilities);
// otherwise why not, for GTEST_SKIP.
std::string RunAsUserUnavailableReason(const std::string& dir);

// Makes `dir` and the directories above it passable for other users (search permission).
bool MakeReachable(const std::string& dir);

// What an installation gives the arp and route tools: owner root, group `group`, mode 0750,
// and CAP_NET_ADMIN in the file's permitted and effective sets. False when any step failed.
bool GrantNetAdmin(const std::string& file, gid_t group);
