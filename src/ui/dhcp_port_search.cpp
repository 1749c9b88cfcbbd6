#include "ui/dhcp_port_search.h"

#include "assign/discovery.h"
#include "net/dhcp_port_listener.h"

#include <utility>

namespace {

// Passes the sweep's report on, keeping the adapters it searched to name the adapter of a
// request that came without its interface.
class SweepRelay final : public DeviceSearchReport {
public:
    explicit SweepRelay(DeviceSearchReport& report) : m_report(report) {}
    void Report(DeviceSearchResult piece) override {
        if (!piece.interfaces.empty()) {
            m_interfaces = piece.interfaces;
        }
        m_searched = m_searched || !piece.subnets.empty();
        m_report.Report(std::move(piece));
    }
    const std::vector<InterfaceDescription>& Interfaces() const { return m_interfaces; }
    // The sweep found adapters to search: without any, there is nothing to listen for either.
    bool Searched() const { return m_searched; }

private:
    DeviceSearchReport& m_report;
    std::vector<InterfaceDescription> m_interfaces;
    bool m_searched = false;
};

// The interface a request came in on: as the system said, or the adapter whose subnet holds
// its sender; 0 for a client without an address when the system did not say.
unsigned AdapterOf(const DhcpPortMessage& heard, std::span<const InterfaceDescription> interfaces) {
    if (heard.interfaceIndex != 0) {
        return heard.interfaceIndex;
    }
    const InterfaceDescription* onSubnet =
        heard.source != 0 ? OnSubnetOf(interfaces, heard.source) : nullptr;
    return onSubnet != nullptr ? onSubnet->index : 0;
}

} // namespace

void DhcpPortSearch::Search(DeviceSearchReport& report, const std::function<bool()>& stop) {
    // The port first, so that what cannot be heard is said with the sweep's findings.
    DhcpPortListener listener;
    const std::string held = listener.Open();
    SweepRelay relay(report);
    // With the port held the sweep is all there is, and says what it cannot find.
    KernelSweepSearch(m_services, held.empty() ? kArpProbesUnheardNote : held,
                      held.empty() ? AfterTheSweep::Listens : AfterTheSweep::Ends)
        .Search(relay, stop);
    if (!held.empty() || !relay.Searched() || stop()) {
        return;
    }
    DeviceSearchResult listening;
    listening.listening = true;
    report.Report(std::move(listening));

    while (!stop()) {
        DhcpPortMessage heard;
        std::string problem;
        switch (listener.Receive(kDhcpPortStopLatency, heard, problem)) {
        case DhcpPortListener::Outcome::Quiet:
            break;
        case DhcpPortListener::Outcome::Heard: {
            DeviceSearchResult piece;
            piece.devices.push_back(DeviceOf(DhcpSighting(
                heard.message, AdapterOf(heard, relay.Interfaces()), DeviceClock::now())));
            report.Report(std::move(piece));
            break;
        }
        case DhcpPortListener::Outcome::Failed: {
            DeviceSearchResult piece;
            piece.problem = std::move(problem);
            report.Report(std::move(piece));
            return;
        }
        }
    }
}
