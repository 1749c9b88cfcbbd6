#pragma once

#include <string>

// Whether the file at `path` carries `capability` (CAP_NET_ADMIN, CAP_NET_RAW...) in its
// permitted set with the effective flag, as `setcap <capability>=ep` writes it.
bool FileCarriesCapability(const std::string& path, int capability);
