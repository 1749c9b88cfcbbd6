#include "app/batch_runner.h"

#include "app/batch_live_view.h"
#include "app/terminal.h"
#include "assign/deferred_termination.h"

#include <chrono>
#include <mutex>
#include <string>
#include <string_view>

namespace {

// How often the live view redraws the running devices' times.
constexpr auto kLiveTick = std::chrono::milliseconds(100);
// The other outputs wait for news, looking up now and then all the same.
constexpr auto kQuietTick = std::chrono::seconds(1);

// The batch as it stands, as the console has heard of it.
struct BatchStanding {
    std::vector<BatchDeviceState> states;
    std::vector<std::size_t> finishOrder; // indices of the devices done, in the order they ended
    bool over = false;                    // every worker has stopped
    bool stopping = false;                // the user asked the batch to end
};

void Print(std::FILE* stream, std::string_view text) {
    std::fwrite(text.data(), 1, text.size(), stream);
    std::fflush(stream);
}

void PrintLine(std::FILE* stream, const std::string& line) {
    Print(stream, line + "\n");
}

// Text for standard output and standard error.
struct BatchText {
    std::string out;
    std::string err;
};

// The output side: what changed since the last call, as text. Only the devices that changed
// are looked at, so a long list costs no more per change than a short one.
class BatchPrinter final {
public:
    BatchPrinter(BatchOutput output, std::FILE* out, std::FILE* err)
        : m_output(output), m_out(out), m_err(err) {}

    BatchText News(const BatchStanding& standing) {
        BatchText text;
        if (m_output == BatchOutput::Live) {
            text.out = m_view.Update(standing.states, BatchClock::now(), m_size.columns,
                                     m_size.rows, standing.stopping && !standing.over);
            return text;
        }
        if (standing.stopping && !m_saidStopping) {
            text.err += std::string("quillon-cli: ") + kStoppingNote + "\n";
            m_saidStopping = true;
        }
        for (; m_shown < standing.finishOrder.size(); ++m_shown) {
            const BatchDeviceState& state = standing.states[standing.finishOrder[m_shown]];
            if (m_output == BatchOutput::Quiet && WasSet(state)) {
                continue;
            }
            text.out +=
                (m_output == BatchOutput::Json ? DeviceJson(state) : FinalLine(state)) + "\n";
            for (const std::string& warning : state.notes) {
                text.err += "warning: " + DeviceName(state.device) + ": " + warning + "\n";
            }
        }
        return text;
    }

    // Before each look at the batch: the terminal may have changed its size.
    void MeasureTerminal() {
        if (m_output == BatchOutput::Live) {
            m_size = TerminalSizeOf(m_out);
        }
    }

    void Write(const BatchText& text) const {
        if (!text.err.empty()) {
            Print(m_err, text.err);
        }
        if (!text.out.empty()) {
            Print(m_out, text.out);
        }
    }

    void ShowSummary(const std::vector<BatchDeviceState>& states, double seconds) {
        if (m_output == BatchOutput::Json) {
            PrintLine(m_out, SummaryJson(states, seconds, BatchExitStatus(states)));
            return;
        }
        for (const std::string& line : SummaryLines(states)) {
            PrintLine(m_out, line);
        }
    }

private:
    BatchOutput m_output;
    std::FILE* m_out;
    std::FILE* m_err;
    BatchLiveView m_view;
    std::size_t m_shown = 0; // devices of the finish order already shown
    bool m_saidStopping = false;
    TerminalSize m_size;
};

// The batch on the terminal: the workers' news kept under a lock of its own, and written on
// the batch's own thread between the workers' changes, so that a slow terminal never holds a
// worker's report up.
class BatchConsole final : public BatchObserver {
public:
    BatchConsole(const std::vector<BatchDevice>& devices, BatchOutput output, std::FILE* out,
                 std::FILE* err)
        : m_printer(output, out, err), m_live(output == BatchOutput::Live) {
        m_standing.states.resize(devices.size());
        for (std::size_t i = 0; i < devices.size(); ++i) {
            m_standing.states[i].device = devices[i];
        }
    }

    void OnDeviceChanged(std::size_t index, const BatchDeviceState& state) override {
        const std::lock_guard lock(m_mutex);
        m_standing.states[index] = state;
        if (state.phase == BatchPhase::Done) {
            m_standing.finishOrder.push_back(index);
        }
    }

    void OnWaiting(bool stopping, bool over) override {
        m_printer.MeasureTerminal();
        BatchText text;
        {
            const std::lock_guard lock(m_mutex);
            m_standing.stopping = stopping;
            m_standing.over = over;
            text = m_printer.News(m_standing);
        }
        m_printer.Write(text);
    }

    std::chrono::milliseconds WaitingTick() const override {
        return std::chrono::duration_cast<std::chrono::milliseconds>(m_live ? kLiveTick
                                                                            : kQuietTick);
    }

    void ShowSummary(const std::vector<BatchDeviceState>& states, double seconds) {
        m_printer.ShowSummary(states, seconds);
    }

private:
    std::mutex m_mutex;
    BatchStanding m_standing;
    BatchPrinter m_printer;
    bool m_live;
};

} // namespace

std::vector<BatchDeviceState> RunBatch(const std::vector<BatchDevice>& devices, int jobs,
                                       const DeviceRun& run, BatchOutput output, std::FILE* out,
                                       std::FILE* err) {
    const BatchClock::time_point start = BatchClock::now();
    // Ctrl+C, a hang-up or SIGTERM stop the batch from starting more devices and the running
    // ones at their next step; the process ends once those have removed what they added and
    // the summary is out.
    StopToken stop;
    const DeferredTermination deferTermination(&stop);
    BatchConsole console(devices, output, out, err);
    std::vector<BatchDeviceState> states = RunBatchWorkers(devices, jobs, run, stop, console);
    console.ShowSummary(states, std::chrono::duration<double>(BatchClock::now() - start).count());
    return states;
}
