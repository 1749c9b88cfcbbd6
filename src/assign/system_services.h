#pragma once

#include "assign/address_lock.h"
#include "assign/run_journal.h"
#include "net/adapter_choice.h"
#include "net/echo_probe.h"
#include "net/neighbour_table.h"
#include "net/probe_result.h"
#include "net/route_table.h"
#include "tools/arp_route_commands.h"

#include <string>
#include <vector>

class StatusSink;

// What the program asks of the computer: its addresses, its network tools, echo requests, the
// ARP and route commands, and where its help page is. Each of these operations crosses this
// one seam: the dialog's start-up and the assignment procedure call it, the real computer
// (RealSystemServices) or a test's fake answers. Failures come back as values; no message box
// is shown from behind it. Once LocateTools has run, PingHost, ReadNeighbours, RunArp and
// RunRoute may be called from several threads at once: a batch runs several assignments side
// by side.
class SystemServices {
public:
    virtual ~SystemServices() = default;

    // The computer's network interfaces with their IPv4 addresses, in the system's order;
    // false when the host name cannot be read.
    virtual bool DiscoverLocalAddresses(std::vector<InterfaceDescription>& found) = 0;

    // Finds the tools, writes a line to `status` for each missing one and stores their
    // directory in `toolDir`; true only when all are present. RunArp and RunRoute run the
    // tools of the directory found last.
    virtual bool LocateTools(StatusSink& status, std::string& toolDir) = 0;

    // One series of up to `count` echo requests to `host`, ending as `end` says.
    virtual EchoSeries PingHost(Ipv4 host, int count, SeriesEnd end) = 0;

    // The system's neighbour (ARP) entries for `address`: who answered ARP for it, and when.
    // False when the table cannot be read.
    virtual bool ReadNeighbours(Ipv4 address, std::vector<NeighbourEntry>& found) = 0;

    // The system's IPv4 routes of every table, with the gateway of each path. False when the
    // tables cannot be read.
    virtual bool ReadRoutes(std::vector<RouteEntry>& found) = 0;

    // What will not work for this user with the tools LocateTools found, and how to mend it:
    // one line each (the tools cannot change the tables, echo requests are not allowed). Empty
    // when nothing stands in the way.
    virtual std::vector<std::string> WhatWillNotWork() = 0;
    // False when it is already known that the ARP and route tools LocateTools found cannot
    // change the tables for this user (WhatWillNotWork then says why): a run could only fail.
    virtual bool ToolsCanChangeTables() = 0;

    // With `add`: a static ARP entry ip -> mac on the interface holding the adapter address
    // `adapter`. Without: deletes the entry for ip; `mac` and `adapter` are all zero then.
    // Whether the tool could be run, and what went wrong in its own words.
    virtual ToolRun RunArp(const MacAddress& mac, Ipv4 ip, Ipv4 adapter, bool add) = 0;

    // With `add`: a host route to ip through the interface holding `adapter`. Without: deletes
    // the route to ip; `adapter` is 0 then. As RunArp.
    virtual ToolRun RunRoute(Ipv4 ip, Ipv4 adapter, bool add) = 0;

    // Absolute path of the help page shipped with the program.
    virtual std::string HelpPagePath() = 0;

    // The journal of tries, which lets a later start undo what a run that was killed during a
    // try left. OpenJournal opens it once, at start-up; false, with `problem` saying why, when it
    // cannot be kept: runs go on without it. The others may be called from several threads at
    // once, each run for its own target.
    virtual bool OpenJournal(std::string& problem) = 0;
    // Before a try adds its ARP entry target -> mac and host route through `adapter`, on the
    // interface `interfaceIndex` that holds it (0 when unknown): notes them for this process,
    // replacing its last note for that target. Empty, or why the note could not be written
    // (then a kill of the run would leave them).
    virtual std::string RecordTry(Ipv4 target, Ipv4 adapter, unsigned interfaceIndex,
                                  const MacAddress& mac) = 0;
    // Once the try's route and ARP entry have been deleted: drops this process's note for it.
    virtual void ForgetTry(Ipv4 target) = 0;
    // The targets that runs of processes no longer running left an entry or route for that is
    // still in the tables as they noted it, each once; none that a running process is trying
    // right now. Notes that can never apply are dropped, each named in `dropped`.
    virtual std::vector<Ipv4> InterruptedRunTargets(std::vector<DroppedRecord>& dropped) = 0;
    // Once the route and ARP entry for `target` have been deleted: drops those runs' notes.
    virtual void ForgetInterruptedRuns(Ipv4 target) = 0;

    // Takes the lock that keeps every other run on this computer, of any process or user, away
    // from `target` while `lock` holds it; see AddressLock. `problem` says why on Failed.
    virtual LockResult LockAddress(Ipv4 target, AddressLock& lock, std::string& problem) = 0;
};
