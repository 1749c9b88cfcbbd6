/*
 * Finds the devices on the subnets of the chosen adapters and prints them as a table or as JSON
 * objects, followed by a summary. RunDiscoverCli first tries the listen tool, and falls back to a
 * sweep through the system when the tool cannot hear or was not heard. Both ways feed sightings to
 * DeviceShow::Hear, which updates one shared DeviceList and prints what changed. Results go to
 * `out`, while progress and the table's notes go to `err`, so the output can be piped.
 */
#include "app/discover_cli.h"

#include "app/cli_arguments.h"
#include "app/cli_exit.h"
#include "app/socket_support.h"
#include "assign/deferred_termination.h"
#include "assign/device_text.h"
#include "assign/discovery.h"
#include "assign/stop_token.h"
#include "base/json_text.h"
#include "base/shown_text.h"
#include "net/maker_registry.h"
#include "net/neighbour_table.h"
#include "tools/listen_tool.h"

#include <algorithm>
#include <set>
#include <string>
#include <string_view>

namespace {

// Said after a sweep through the system: it only finds devices that already have an address.
constexpr const char* kSweepOnlyNote =
    "a sweep finds the devices that answer at an address; a device still without one is not "
    "listed";

std::string SubnetText(const SweepSubnet& subnet) {
    return FormatIpv4(subnet.local & PrefixMask(subnet.prefixLength)) + "/" +
           std::to_string(subnet.prefixLength);
}

// One device as a table line: MAC, address, adapter, how heard, host name, maker, conflict.
std::string DeviceLine(const HeardDevice& device, std::string_view adapter,
                       const MakerLookup& maker) {
    const std::string_view how = HeardByText(device.how);
    const std::string host = device.hostName.empty() ? "-" : ShownText(device.hostName, 16);
    char line[200];
    // snprintf cuts the text at the buffer's end instead of running past it. The maker is appended
    // to a std::string afterwards, so its length does not count against the buffer.
    std::snprintf(line, sizeof line, "%-17s  %-15s  %-8.*s  %-16.*s  %-16s  ",
                  MacText(device.mac).c_str(),
                  device.address ? FormatIpv4(*device.address).c_str() : "-",
                  static_cast<int>(adapter.size()), adapter.data(), static_cast<int>(how.size()),
                  how.data(), host.c_str());
    std::string text = line + MakerText(maker);
    if (device.conflict) {
        text += "  (" + std::string(kConflictText) + ")";
    }
    return text;
}

std::string DeviceJson(const HeardDevice& device, const std::string& adapter,
                       const MakerLookup& maker) {
    // Every key is written for every device, with null for what is not known, so a reader can rely
    // on the same set of keys in each object.
    JsonObject object;
    object.Add("type", "device").Add("mac", MacText(device.mac));
    if (device.address) {
        object.Add("ip", FormatIpv4(*device.address));
    } else {
        object.AddNull("ip");
    }
    object.Add("adapter", adapter).Add("heard_by", HeardByText(device.how));
    // What the wire said, escaped as all shown text: JSON goes to terminals too.
    for (const auto& [key, said] : {std::pair{"host_name", &device.hostName},
                                    std::pair{"vendor_class", &device.vendorClass}}) {
        if (said->empty()) {
            object.AddNull(key);
        } else {
            object.Add(key, ShownText(*said, 255));
        }
    }
    // Only a named maker gives a name. A locally administered address has a null maker, and the
    // flag below tells it apart from a maker that is simply unknown.
    if (maker.knowledge == MakerKnowledge::Named) {
        object.Add("maker", maker.name);
    } else {
        object.AddNull("maker");
    }
    object.Add("locally_administered", maker.knowledge == MakerKnowledge::LocallyAdministered);
    object.Add("conflict", device.conflict);
    return object.Text();
}

// Shows the devices as they are heard: a line (or JSON object) for each device that is new or
// changed, and again for one whose address another device has just claimed too.
class DeviceShow final {
public:
    // Keeps only a view of the interfaces, so the array behind it must outlive this object.
    DeviceShow(std::span<const InterfaceDescription> interfaces, bool json, std::FILE* out)
        : m_interfaces(interfaces), m_json(json), m_out(out) {}

    void Hear(DeviceList& list, const Sighting& sighting) {
        // The list decides what is news: no change, or a device merely heard again, prints
        // nothing, so repeated traffic does not repeat lines.
        const std::optional<DeviceChange> change = list.Hear(sighting);
        if (!change || *change == DeviceChange::Heard) {
            return;
        }
        // Shows the list's own entry rather than the sighting, since the entry also carries the
        // conflict mark.
        const std::optional<HeardDevice> device = list.Find(sighting.mac);
        if (!device) {
            return;
        }
        Show(*device);
        if (device->conflict) {
            for (const HeardDevice& other : list.Devices()) {
                if (other.conflict && other.address == device->address &&
                    other.mac != device->mac && !m_shownInConflict.contains(MacText(other.mac))) {
                    Show(other);
                }
            }
        }
    }

    void Show(const HeardDevice& device) {
        // The heading waits for the first device, so a run that finds none prints no empty table.
        // JSON output has no heading.
        if (!m_json && !m_header) {
            std::fprintf(m_out, "%-17s  %-15s  %-8s  %-16s  %-16s  %s\n", "MAC", "ADDRESS",
                         "ADAPTER", "HEARD", "HOST NAME", "MAKER");
            m_header = true;
        }
        // Clearing the set forgets which conflicts were shown, so at worst some of those devices
        // are printed once more.
        if (device.conflict) {
            // Bounded as the list is: a flood of claims cannot grow it for ever.
            if (m_shownInConflict.size() >= DeviceList::kMostDevices) {
                m_shownInConflict.clear();
            }
            m_shownInConflict.insert(MacText(device.mac));
        }
        const std::string adapter = AdapterName(m_interfaces, device.adapterIndex);
        const MakerLookup maker = m_makers.Lookup(device.mac);
        const std::string line =
            m_json ? DeviceJson(device, adapter, maker) : DeviceLine(device, adapter, maker);
        std::fprintf(m_out, "%s\n", line.c_str());
        // Flushed for each device, so that a reader on a pipe sees it as soon as it is heard and
        // not when the buffer fills.
        std::fflush(m_out);
    }

private:
    std::span<const InterfaceDescription> m_interfaces;
    bool m_json;
    std::FILE* m_out;
    const MakerRegistry& m_makers = InstalledMakerRegistry();
    bool m_header = false;
    std::set<std::string> m_shownInConflict;
};

// The sweep through the system, which any user may make; its hosts shown in address order once
// it is over. False when the neighbour table could not be read.
bool SweepThroughSystem(std::span<const SweepSubnet> subnets, DeviceList& list, DeviceShow& show,
                        const StopToken& stop, std::size_t& subnetsSwept) {
    // The sweep fills a list of its own, because feeding the caller's list directly would leave
    // nothing new for `show` to print afterwards.
    DeviceList swept;
    const SweepOutcome outcome =
        SweepIntoList(subnets, swept, [&stop] { return stop.StopRequested(); });
    subnetsSwept = outcome.subnetsSwept;
    std::vector<HeardDevice> devices = swept.Devices();
    std::sort(devices.begin(), devices.end(), [](const HeardDevice& a, const HeardDevice& b) {
        // A device without an address sorts as 0, ahead of the others.
        return a.address.value_or(0) < b.address.value_or(0);
    });
    for (const HeardDevice& device : devices) {
        // Replays each host as a sighting, so swept devices take the same path as heard ones,
        // conflict marks included.
        show.Hear(list, LastSighting(device));
    }
    return outcome.neighboursReadable;
}

} // namespace

int RunDiscoverCli(const CliArguments& arguments, std::span<const InterfaceDescription> interfaces,
                   std::FILE* out, std::FILE* err) {
    std::vector<InterfaceDescription> adapters = UsableAdapters(interfaces);
    if (!arguments.adapters.empty()) {
        // Adapters are chosen by their address; with none named on the command line, all usable
        // ones stay.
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
    // Ctrl+C ends the sweep or the listening at its next look; the summary still goes out,
    // then the process ends as interrupted.
    StopToken stop;
    // Declared after `stop`, whose address it holds, so that it is destroyed first.
    const DeferredTermination deferTermination(&stop);
    const std::string listenTool = ListenToolPath();
    // An empty text means that the tool can hear; otherwise it is the reason, which is used again
    // in a note below.
    const std::string cannotHear = ListenToolCannotHear(listenTool);
    for (const SweepSubnet& subnet : subnets) {
        std::fprintf(err, "Sweeping %s on %s\n", SubnetText(subnet).c_str(),
                     AdapterName(interfaces, subnet.interfaceIndex).c_str());
    }
    if (cannotHear.empty()) {
        std::fprintf(err, "Then listening for %d second%s\n", arguments.seconds,
                     arguments.seconds == 1 ? "" : "s");
    }
    std::fflush(err);

    DeviceList list;
    DeviceShow show(interfaces, arguments.json, out);
    std::vector<std::string> notes;
    int status = kCliAssigned;
    ListenOutcome listened;
    if (cannotHear.empty()) {
        ListenPlan plan;
        plan.listenSeconds = static_cast<std::uint32_t>(arguments.seconds);
        listened = ListenThroughTool(
            listenTool, subnets, interfaces, plan,
            [&](const Sighting& sighting) { show.Hear(list, sighting); }, nullptr,
            [&stop] { return stop.StopRequested(); });
        // A tool that was not heard leads to the sweep below. One that was heard and then failed
        // keeps its devices, and its problem becomes just a note.
        if (!listened.heard) {
            notes.push_back(listened.problem + "; swept through the system instead");
        } else if (!listened.problem.empty()) {
            notes.push_back(listened.problem); // it died or hung after it was heard
        }
        if (listened.malformed > 0) {
            notes.push_back(std::to_string(listened.malformed) + " malformed frames were ignored");
        }
        if (listened.unreadable > 0) {
            notes.push_back(std::to_string(listened.unreadable) +
                            " lines of the listen tool could not be read");
        }
    }
    std::size_t subnetsSwept = listened.subnetsSwept;
    // Skipped after an interruption, so that Ctrl+C during the listening does not start a second
    // sweep.
    if (!listened.heard && !stop.StopRequested()) {
        if (!SweepThroughSystem(subnets, list, show, stop, subnetsSwept)) {
            // Put at the front, so that the failure is read before the notes on the listen tool.
            notes.insert(notes.begin(), "the neighbour table could not be read");
            status = kCliNotReady;
        }
        notes.push_back(kSweepOnlyNote);
        if (!cannotHear.empty()) {
            notes.push_back(UnheardDevicesNote(cannotHear));
        }
    }
    const std::size_t devices = list.Size();
    // Finding nothing lowers only a status that is still good; the failure to read the neighbour
    // table keeps its own.
    if (status == kCliAssigned && devices == 0) {
        status = kCliNotAssigned;
    }
    // Asked last because an interruption outranks the other results, even when devices were found.
    if (const int interrupted = DeferredTermination::RequestedExitStatus(); interrupted != 0) {
        status = interrupted;
    }
    if (arguments.json) {
        JsonObject summary;
        summary.Add("type", "summary")
            .Add("devices", static_cast<long long>(devices))
            .Add("subnets_swept", static_cast<long long>(subnetsSwept))
            .Add("listened", listened.heard);
        // Frame counts are left out after a system sweep, where a 0 would read as a silent
        // network.
        if (listened.heard) {
            summary.Add("frames_heard", static_cast<long long>(listened.frames))
                .Add("frames_malformed", static_cast<long long>(listened.malformed));
        }
        // In JSON the notes travel inside the summary, the last object written, instead of going
        // to `err`.
        summary.Add("exit_status", status).Add("notes", notes);
        std::fprintf(out, "%s\n", summary.Text().c_str());
    } else {
        std::fprintf(out, "%zu device%s found\n", devices, devices == 1 ? "" : "s");
        for (const std::string& note : notes) {
            std::fprintf(err, "note: %s\n", note.c_str());
        }
    }
    std::fflush(out);
    return status;
}
