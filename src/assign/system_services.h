#pragma once

#include "net/local_subnets.h"
#include "net/probe_result.h"

#include <string>
#include <string_view>
#include <vector>

class StatusSink;

// What the program asks of the computer: its addresses, its network tools, echo requests, the
// ARP and route commands, and where its help page is. Each of these operations crosses this
// one seam: the dialog's start-up and the assignment procedure call it, the real computer
// (RealSystemServices) or a test's fake answers. Failures come back as values; no message box
// is shown from behind it.
class SystemServices {
public:
    virtual ~SystemServices() = default;

    // The computer's own IPv4 addresses, at most five, in discovery order; false when the host
    // name cannot be read.
    virtual bool DiscoverLocalAddresses(std::vector<std::string>& addresses) = 0;

    // Finds the tools, writes a line to `status` for each missing one and stores their
    // directory in `toolDir`; true only when all are present. RunArp and RunRoute run the
    // tools of the directory found last.
    virtual bool LocateTools(StatusSink& status, std::string& toolDir) = 0;

    // One series of `count` echo requests to `host`.
    virtual ProbeResult PingHost(const std::string& host, int count) = 0;

    // With `add`: a static ARP entry ip -> mac on the interface holding `adapter`. Without:
    // deletes the entry for ip; `mac` and `adapter` are empty then. False when the tool could
    // not be run; what the tool itself reports is not looked at.
    virtual bool RunArp(std::string_view mac, std::string_view ip, std::string_view adapter,
                        bool add) = 0;

    // With `add`: a host route to ip through the interface holding `adapter`. Without: deletes
    // the route to ip; `adapter` is empty then. False when the tool could not be run.
    virtual bool RunRoute(std::string_view ip, std::string_view adapter, bool add) = 0;

    // Absolute path of the help page shipped with the program.
    virtual std::string HelpPagePath() = 0;

    // Every IPv4 address of this computer with its prefix length, loopback included.
    virtual std::vector<LocalSubnet> LocalSubnets() = 0;

    // The journal of tries, which lets a later start undo what a run that was killed during a
    // try left. OpenJournal opens it once; false, with `problem` saying why (empty when the
    // platform gives it no place), when it cannot be kept: runs go on without it.
    virtual bool OpenJournal(std::string& problem) = 0;
    // Before a try adds its ARP entry and host route: notes the target and the adapter for
    // this process, replacing its last note.
    virtual void RecordTry(const std::string& target, const std::string& adapter) = 0;
    // Once the try's route and ARP entry have been deleted: drops this process's note.
    virtual void ForgetTry() = 0;
    // The targets that runs of processes no longer running left entries for, each once.
    virtual std::vector<std::string> InterruptedRunTargets() = 0;
    // Once the route and ARP entry for `target` have been deleted: drops those runs' notes.
    virtual void ForgetInterruptedRuns(const std::string& target) = 0;
};
