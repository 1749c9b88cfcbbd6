/*
 * Brings a session from nothing known to ready, then hands each assignment to the procedure. Start
 * reads the interfaces, picks the adapters and locates the tools; only when all three succeed does
 * Finish open the journal, undo leftovers and collect warnings. A session that found no adapter
 * can get there later through Reread followed by BecomeReady. The steps share m_readiness, which
 * Assign and AdaptersFor then read without changing it.
 */
#include "assign/assignment_session.h"

#include "assign/progress.h"
#include "assign/status_text.h"
#include "assign/system_services.h"
#include "base/status_sink.h"
#include "tools/tool_locator.h"

#include <algorithm>
#include <utility>

namespace {

// The tool locator's lines, kept until it has chosen the directory: each missing tool as its
// event, with the directory it was looked for in.
class MissingToolLines final : public StatusSink {
public:
    // A line counts as a missing tool only when it equals that tool's MissingToolLine exactly;
    // other text stays a ToolNote. The alert flag plays no part.
    void AddStatus(std::string_view text, bool /*alert*/) override {
        ProgressEvent event;
        event.kind = ProgressKind::ToolNote;
        event.text = text;
        for (const Tool tool : {Tool::Ping, Tool::Arp, Tool::Route}) {
            if (text == MissingToolLine(tool)) {
                event.kind = ProgressKind::ToolMissing;
                event.tool = tool;
            }
        }
        m_events.push_back(std::move(event));
    }

    // Must run after the locator has returned, since toolDir is final only then. It replaces the
    // matched line kept as the event's text.
    void Report(ProgressSink& progress, const std::string& toolDir) {
        for (ProgressEvent& event : m_events) {
            if (event.kind == ProgressKind::ToolMissing) {
                event.text = toolDir;
            }
            progress.OnProgress(event);
        }
    }

private:
    std::vector<ProgressEvent> m_events;
};

void Report(ProgressSink& progress, ProgressKind kind, std::string text = {}) {
    ProgressEvent event;
    event.kind = kind;
    event.text = std::move(text);
    progress.OnProgress(event);
}

} // namespace

// m_read is set even when the read fails, so a repeated call returns the first result without
// asking the system again. After a failure only a successful Reread changes the answer.
bool AssignmentSession::ReadInterfaces() {
    if (!m_read) {
        std::vector<InterfaceDescription> found;
        m_readiness.hostNameRead = m_system.DiscoverLocalAddresses(found);
        m_interfaces = std::move(found);
        m_readiness.ownSubnets = SubnetsOf(m_interfaces);
        m_read = true;
    }
    return m_readiness.hostNameRead;
}

const InterfaceDescription* AssignmentSession::Holding(Ipv4 address) const {
    // The leading :: is needed: inside the class the member's own name hides the free function.
    return ::Holding(m_interfaces, address);
}

// Reads into a local list first, so a failure leaves the session as it was. The adapters in
// m_readiness are not refreshed here; BecomeReady does that.
bool AssignmentSession::Reread() {
    std::vector<InterfaceDescription> found;
    if (!m_system.DiscoverLocalAddresses(found)) {
        return false;
    }
    m_interfaces = std::move(found);
    m_readiness.ownSubnets = SubnetsOf(m_interfaces);
    m_readiness.hostNameRead = true;
    m_read = true;
    return true;
}

const SessionReadiness& AssignmentSession::Start(ProgressSink& progress,
                                                 std::span<const Ipv4> named) {
    if (!ReadInterfaces()) {
        Report(progress, ProgressKind::HostNameUnreadable);
        return m_readiness;
    }
    m_named = !named.empty();
    m_readiness.adapters.clear();
    if (m_named) {
        for (const Ipv4 address : named) {
            // A named address that no interface holds is skipped; if none is held, the list stays
            // empty and the session is not ready.
            if (const InterfaceDescription* holder = Holding(address)) {
                m_readiness.adapters.push_back(*holder);
            }
        }
    } else {
        m_readiness.adapters = UsableAdapters(m_interfaces);
    }

    MissingToolLines missing;
    m_readiness.toolsFound = m_system.LocateTools(missing, m_readiness.toolDir);
    missing.Report(progress, m_readiness.toolDir);
    if (m_readiness.Ready()) {
        Finish(progress);
        return m_readiness;
    }
    if (m_readiness.adapters.empty()) {
        Report(progress, ProgressKind::AdaptersLeftOut, LeftOutLine(m_interfaces));
    }
    Report(progress, ProgressKind::NotAvailable);
    Report(progress, ProgressKind::StartUpFailed);
    return m_readiness;
}

// Works from the interfaces last read, so Reread has to come first for a change to count. Named
// adapters stay as Start chose them, and the tools are not looked for again.
bool AssignmentSession::BecomeReady(ProgressSink& progress) {
    if (!m_named) {
        m_readiness.adapters = UsableAdapters(m_interfaces);
    }
    if (!m_readiness.Ready()) {
        return false;
    }
    Finish(progress);
    return true;
}

void AssignmentSession::Finish(ProgressSink& progress) {
    // Before anything else, what a run killed during a try left is removed.
    std::string journalProblem;
    const bool journalKept = m_system.OpenJournal(journalProblem);
    m_readiness.undone = UndoInterruptedRuns(m_system, progress);
    Report(progress, ProgressKind::Ready);
    // Runs may go ahead: these say what a run will meet and how to mend it beforehand, first
    // that a killed run's entries would stay.
    m_readiness.warnings.clear();
    if (!journalKept) {
        ProgressEvent noJournal;
        noJournal.kind = ProgressKind::JournalUnavailable;
        noJournal.text = journalProblem.empty() ? "no place for it" : journalProblem;
        progress.OnProgress(noJournal);
        // This assigns the whole list, so it has to precede the loop that appends to it.
        m_readiness.warnings = FormatProgress(noJournal).lines;
    }
    for (std::string& warning : m_system.WhatWillNotWork()) {
        // Report takes its text by value and gets a copy here; the string may be moved from only
        // afterwards.
        Report(progress, ProgressKind::StartUpWarning, warning);
        m_readiness.warnings.push_back(std::move(warning));
    }
    m_readiness.toolsCanChange = m_system.ToolsCanChangeTables();
}

std::vector<Ipv4> AssignmentSession::AdaptersFor(Ipv4 target, std::size_t limit) const {
    return AdaptersFor(m_readiness.adapters, m_named ? std::nullopt : std::optional(target), limit);
}

std::vector<Ipv4> AssignmentSession::AdaptersFor(std::span<const InterfaceDescription> adapters,
                                                 std::optional<Ipv4> target, std::size_t limit) {
    // Taking more than the span holds would be undefined, hence the smaller count: with 3
    // adapters, a limit of 5 takes 3 and a limit of 2 takes the first 2.
    const std::span<const InterfaceDescription> listed =
        adapters.first((std::min)(adapters.size(), limit));
    // With a target the full list is passed, not the shortened one, so an adapter beyond the limit
    // can still be chosen.
    const std::vector<InterfaceDescription> ordered =
        target ? LikeliestFirst(adapters, *target, limit)
               : std::vector(listed.begin(), listed.end());
    std::vector<Ipv4> addresses;
    for (const InterfaceDescription& adapter : ordered) {
        addresses.push_back(adapter.address);
    }
    return addresses;
}

// The run views ownSubnets through a span, not a copy, so Reread must not replace that list while
// a run is under way.
AssignmentResult AssignmentSession::Assign(const AssignmentRequest& request,
                                           ProgressSink& progress) const {
    return RunAssignment(request, m_system, m_readiness.ownSubnets, progress);
}
