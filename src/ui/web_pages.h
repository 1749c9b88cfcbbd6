#pragma once

#include <string>

// Addresses of the maker's two web pages. The host names are build settings.
// The help page's address carries no scheme: the browser hand-off completes it.
std::string HelpPageAddress();
std::string RegisterPageAddress();
