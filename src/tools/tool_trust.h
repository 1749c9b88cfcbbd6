#pragma once

#include <string>

// Whether users other than root could change what runs from `path`: the file itself or any
// directory on the way to it from the root, both as named and with every symbolic link
// resolved, the way sudo and ssh judge the files they trust. Empty when only root can;
// otherwise which entry others can change and how.
std::string ChangeableByOthers(const std::string& path);

// True when this process runs as root, so that the tools it starts would too.
bool RunningAsRoot();
