#pragma once

#include <chrono>
#include <string>
#include <vector>

// The listen tool, with which discovery hears devices that have no address yet and sweeps the
// links by ARP: where it is installed, whether this process may use it, and one run of it,
// read line by line while it runs. Linux only: elsewhere it is never found.

// The tool's path, from the tools' directories as DefaultToolDirectories gives them; empty
// when neither holds one this process may run.
std::string ListenToolPath();

// Empty when the tool at `path`, started by this process, can open its packet sockets: run as
// root, or by a member of the tools' group from a file carrying cap_net_raw. Otherwise one line
// saying why not.
std::string ListenToolCannotHear(const std::string& path);

// For a user who cannot hear the devices that have no address yet, because of `why` (as
// ListenToolCannotHear says it): who can, in one sentence.
std::string UnheardDevicesNote(const std::string& why);

class ListenRun final {
public:
    ListenRun() = default;
    ListenRun(const ListenRun&) = delete;
    ListenRun& operator=(const ListenRun&) = delete;
    ~ListenRun(); // ends a tool still running

    // Starts the tool at `path` with `arguments`, its standard output on a pipe to this process
    // and its standard error this process's. Empty, or why it could not start.
    std::string Start(const std::string& path, const std::vector<std::string>& arguments);

    // Waits at most `wait` for output and appends the whole lines that came, without their line
    // breaks; a line longer than `longest` is dropped whole and counted in Overlong. False once
    // the output has ended (the tool closed it or ended) and every line was handed over.
    bool ReadLines(std::chrono::milliseconds wait, std::size_t longest,
                   std::vector<std::string>& lines);
    std::size_t Overlong() const { return m_overlong; }

    // Asks the tool to end (SIGTERM), reads what it still writes until its output ends (at most
    // a few seconds, then it is killed), and waits for it. Its exit status; -1 when a signal
    // ended it or it never ran.
    int Finish(std::size_t longest, std::vector<std::string>& lines);

private:
    int m_pid = -1;
    int m_output = -1;
    std::string m_pending;   // the start of a line not yet ended
    bool m_skipping = false; // inside an overlong line
    std::size_t m_overlong = 0;
};
