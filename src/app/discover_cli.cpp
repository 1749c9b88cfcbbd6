#include "app/discover_cli.h"

#include "app/cli_arguments.h"
#include "app/cli_exit.h"
#include "app/json_text.h"
#include "app/socket_support.h"
#include "assign/deferred_termination.h"
#include "assign/device_text.h"
#include "assign/discovery.h"
#include "assign/stop_token.h"
#include "assign/system_services.h"
#include "net/maker_registry.h"
#include "net/neighbour_table.h"

#include <algorithm>
#include <string>
#include <string_view>

namespace {

// Said whatever was found: a sweep only finds devices that already have an address.
constexpr const char* kSweepOnlyNote =
    "a sweep finds the devices that answer at an address; a device still without one is not "
    "listed";

std::string SubnetText(const SweepSubnet& subnet) {
    return FormatIpv4(subnet.local & PrefixMask(subnet.prefixLength)) + "/" +
           std::to_string(subnet.prefixLength);
}

std::string DeviceLine(const HeardDevice& device, std::string_view adapter,
                       const MakerLookup& maker) {
    char line[160];
    std::snprintf(line, sizeof line, "%-17s  %-15s  %-8.*s  %-8.*s  ", MacText(device.mac).c_str(),
                  device.address ? FormatIpv4(*device.address).c_str() : "-",
                  static_cast<int>(adapter.size()), adapter.data(),
                  static_cast<int>(HeardByText(device.how).size()), HeardByText(device.how).data());
    std::string text = line + MakerText(maker);
    if (device.conflict) {
        text += "  (" + std::string(kConflictText) + ")";
    }
    return text;
}

std::string DeviceJson(const HeardDevice& device, const std::string& adapter,
                       const MakerLookup& maker) {
    JsonObject object;
    object.Add("type", "device").Add("mac", MacText(device.mac));
    if (device.address) {
        object.Add("ip", FormatIpv4(*device.address));
    } else {
        object.AddNull("ip");
    }
    object.Add("adapter", adapter).Add("heard_by", HeardByText(device.how));
    if (maker.knowledge == MakerKnowledge::Named) {
        object.Add("maker", maker.name);
    } else {
        object.AddNull("maker");
    }
    object.Add("locally_administered", maker.knowledge == MakerKnowledge::LocallyAdministered);
    object.Add("conflict", device.conflict);
    return object.Text();
}

} // namespace

int RunDiscoverCli(const CliArguments& arguments, SystemServices& services, std::FILE* out,
                   std::FILE* err) {
    std::vector<InterfaceDescription> interfaces;
    if (!services.DiscoverLocalAddresses(interfaces)) {
        std::fprintf(err, "quillon-cli: cannot read this computer's adapters\n");
        return kCliNotReady;
    }
    std::vector<InterfaceDescription> adapters = UsableAdapters(interfaces);
    if (!arguments.adapters.empty()) {
        for (const Ipv4 named : arguments.adapters) {
            if (Holding(interfaces, named) == nullptr) {
                std::fprintf(err, "quillon-cli: --adapter %s is not an address of this computer\n",
                             FormatIpv4(named).c_str());
                return kCliBadArguments;
            }
        }
        std::erase_if(adapters, [&](const InterfaceDescription& adapter) {
            return std::find(arguments.adapters.begin(), arguments.adapters.end(),
                             adapter.address) == arguments.adapters.end();
        });
    }
    const std::vector<SweepSubnet> subnets = DiscoverySubnets(adapters);
    if (subnets.empty()) {
        std::fprintf(err, "quillon-cli: no adapter has a subnet with other hosts to sweep\n");
        return kCliNotReady;
    }
    if (!StartSocketSupport()) {
        std::fprintf(err, "quillon-cli: cannot start the sockets layer\n");
        return kCliNotReady;
    }
    // Ctrl+C ends the sweep at its next look; the summary still goes out, then the process ends
    // as interrupted.
    StopToken stop;
    const DeferredTermination deferTermination(&stop);
    for (const SweepSubnet& subnet : subnets) {
        std::fprintf(err, "Sweeping %s on %s\n", SubnetText(subnet).c_str(),
                     AdapterName(interfaces, subnet.interfaceIndex).c_str());
    }
    std::fflush(err);
    DeviceList list;
    const SweepOutcome swept =
        SweepIntoList(subnets, list, [&stop] { return stop.StopRequested(); });
    const MakerRegistry& makers = InstalledMakerRegistry();
    std::vector<HeardDevice> devices = list.Devices();
    std::sort(devices.begin(), devices.end(), [](const HeardDevice& a, const HeardDevice& b) {
        return a.address.value_or(0) < b.address.value_or(0);
    });
    if (!arguments.json && !devices.empty()) {
        std::fprintf(out, "%-17s  %-15s  %-8s  %-8s  %s\n", "MAC", "ADDRESS", "ADAPTER", "HEARD",
                     "MAKER");
    }
    for (const HeardDevice& device : devices) {
        const std::string adapter = AdapterName(interfaces, device.adapterIndex);
        const MakerLookup maker = makers.Lookup(device.mac);
        const std::string line = arguments.json ? DeviceJson(device, adapter, maker)
                                                : DeviceLine(device, adapter, maker);
        std::fprintf(out, "%s\n", line.c_str());
    }
    int status = devices.empty() ? kCliNotAssigned : kCliAssigned;
    std::vector<std::string> notes{kSweepOnlyNote};
    if (!swept.neighboursReadable) {
        notes.insert(notes.begin(), "the neighbour table could not be read");
        status = kCliNotReady;
    }
    if (const int interrupted = DeferredTermination::RequestedExitStatus(); interrupted != 0) {
        status = interrupted;
    }
    if (arguments.json) {
        JsonObject summary;
        summary.Add("type", "summary")
            .Add("devices", static_cast<long long>(devices.size()))
            .Add("subnets_swept", static_cast<long long>(swept.subnetsSwept))
            .Add("exit_status", status)
            .Add("notes", notes);
        std::fprintf(out, "%s\n", summary.Text().c_str());
    } else {
        std::fprintf(out, "%zu device%s found\n", devices.size(), devices.size() == 1 ? "" : "s");
        for (const std::string& note : notes) {
            std::fprintf(err, "note: %s\n", note.c_str());
        }
    }
    std::fflush(out);
    return status;
}
