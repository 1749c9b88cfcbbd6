/*
 * Writes the tools' messages to standard error and pairs each kind with its exit status, so that a
 * caller can report and return in one statement. The errno form of ReportFailure builds a text and
 * passes it to the text form, which also words the message for ReportNothingToDelete.
 */
#include "tools/helpers/tool_report.h"

#include "net/netlink_socket_linux.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

int ReportFailure(std::string_view what, std::string_view reason) {
    // A string_view need not end in a null character, so the length goes along as the int that
    // "%.*s" takes.
    std::fprintf(stderr, "%.*s failed: %.*s\n", static_cast<int>(what.size()), what.data(),
                 static_cast<int>(reason.size()), reason.data());
    return kExitRefused;
}

int ReportFailure(std::string_view what, int error) {
    // This value has a text of its own and must be caught before strerror is asked.
    if (error == kErrorDumpInconsistent) {
        return ReportFailure(what, "the kernel's table kept changing while it was read; "
                                   "try again");
    }
    std::string reason = std::strerror(error);
    if (error == EPERM || error == EACCES) {
        reason += " (administrator rights are needed: run as root or give the tool "
                  "CAP_NET_ADMIN)";
    }
    return ReportFailure(what, reason);
}

int ReportNothingToDelete(std::string_view what, std::string_view reason) {
    // The kExitRefused returned here is dropped on purpose; only the wording is shared.
    ReportFailure(what, reason);
    return kExitNothingToDelete;
}

int ReportLeftAlone(std::string_view note) {
    std::fprintf(stderr, "%.*s\n", static_cast<int>(note.size()), note.data());
    return kExitLeftAlone;
}

int ReportNotAllowed(std::string_view what, std::string_view reason) {
    std::fprintf(stderr, "%.*s was refused: %.*s\n", static_cast<int>(what.size()), what.data(),
                 static_cast<int>(reason.size()), reason.data());
    // Equal in value to kExitUsage, so only the message tells the two apart.
    return kExitNotAllowed;
}

int ReportUsage(std::string_view problem, std::string_view usage) {
    if (!problem.empty()) {
        std::fprintf(stderr, "%.*s\n", static_cast<int>(problem.size()), problem.data());
    }
    std::fprintf(stderr, "%.*s", static_cast<int>(usage.size()), usage.data());
    return kExitUsage;
}
