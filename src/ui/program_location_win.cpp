#include "ui/program_location.h"

#include "base/wide_text_win.h"

#include <windows.h>

#include <string_view>

namespace {

constexpr std::string_view kFallbackTitle = "quillon";

// Full path of the running executable, however long; empty when the system cannot tell.
std::wstring ExecutablePath() {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length =
            GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0) {
            return {};
        }
        if (length < path.size()) {
            path.resize(length);
            return path;
        }
        path.resize(path.size() * 2); // cut short: try again with more room
    }
}

std::wstring::size_type LastSeparator(const std::wstring& path) {
    return path.find_last_of(L"\\/");
}

} // namespace

std::string ExecutableDirectory() {
    const std::wstring path = ExecutablePath();
    const auto separator = LastSeparator(path);
    if (separator == std::wstring::npos) {
        return {};
    }
    return Utf8FromWide(std::wstring_view(path).substr(0, separator));
}

std::string ApplicationTitle() {
    const std::wstring path = ExecutablePath();
    const auto separator = LastSeparator(path);
    std::wstring name = separator == std::wstring::npos ? path : path.substr(separator + 1);
    const auto dot = name.rfind(L'.');
    if (dot != std::wstring::npos && dot > 0) {
        name.erase(dot);
    }
    return name.empty() ? std::string(kFallbackTitle) : Utf8FromWide(name);
}

std::string HelpPagePath() {
    // Shipped beside the executable and named after it.
    return ExecutableDirectory() + "\\" + ApplicationTitle() + ".html";
}
