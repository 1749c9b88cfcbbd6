// Start-up of the window up to "Ready!", offscreen.
//  - ProcessStartUpToReady: a whole process (this program again, in child mode): Qt start-up,
//    the dialog's start-up with scripted services, the window shown, "Ready!" painted, exit.
//  - ProcessStartUpToVerdict/real: the same with the real services (address discovery and
//    the tool search on this machine); the verdict may be "Ready!" or the error lines.
//  - DialogStartUpToReady: the dialog alone inside a running application.

#include "bench_run.h"
#include "fake_dialog.h"

#include "assign/real_system_services.h"
#include "ui/assign_dlg.h"
#include "ui/program_location.h"
#include "ui/qt/main_dialog.h"
#include "ui/qt/status_list_box.h"

#include <QApplication>
#include <QElapsedTimer>

#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

constexpr const char* kChildFlag = "--startup-child";

// Boxes would wait for a user; here they only count.
class CountingBoxes final : public MessageBoxes {
public:
    BoxResult Show(std::string_view /*text*/, BoxStyle /*style*/) override { return BoxResult::Ok; }
};

// Notes the first time a widget is painted.
class PaintWatch final : public QObject {
public:
    bool painted = false;
    bool eventFilter(QObject* /*watched*/, QEvent* event) override {
        painted = painted || event->type() == QEvent::Paint;
        return false;
    }
};

// Shows the dialog over `services` and returns once the status list has been painted on
// screen with the start-up's verdict; false when that does not happen within two seconds.
bool ShowDialog(SystemServices& services, bool mustBeReady) {
    CountingBoxes boxes;
    MainDialog window(boxes);
    CAssignDlg dlg(window, services);
    window.Attach(dlg);
    window.InitDialog();
    PaintWatch watch;
    window.StatusListControl()->viewport()->installEventFilter(&watch);
    window.show();
    QElapsedTimer deadline;
    deadline.start();
    while (!watch.painted && deadline.elapsed() < 2000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    const QStringList& lines = window.StatusListControl()->Lines();
    return watch.painted && !lines.isEmpty() &&
           (!mustBeReady || lines.last() == QStringLiteral("Ready!"));
}

FakeSystemServices ReadyServices() {
    FakeSystemServices services;
    services.addresses = {"192.0.2.10"};
    return services;
}

int RunChild(int argc, char** argv) {
    QApplication application(argc, argv);
    const char* mode = argv[2];
    if (std::strcmp(mode, "real") == 0) {
        RealSystemServices services(HelpPagePath());
        return ShowDialog(services, false) ? 0 : 1;
    }
    FakeSystemServices services = ReadyServices();
    return ShowDialog(services, true) ? 0 : 1;
}

std::string SelfPath() {
    char path[4096];
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    return length > 0 ? std::string(path, static_cast<std::size_t>(length)) : std::string();
}

void SpawnChild(benchmark::State& state, const char* mode) {
    std::string self = SelfPath();
    for (auto _ : state) {
        std::string flag = kChildFlag;
        std::string modeText = mode;
        char* argv[] = {self.data(), flag.data(), modeText.data(), nullptr};
        pid_t pid = 0;
        if (posix_spawn(&pid, self.c_str(), nullptr, nullptr, argv, environ) != 0) {
            state.SkipWithError("cannot start the child process");
            return;
        }
        int status = 0;
        if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            state.SkipWithError("the child did not reach its verdict");
            return;
        }
    }
}

void ProcessStartUpToReady(benchmark::State& state) {
    SpawnChild(state, "fake");
}
void ProcessStartUpToVerdict(benchmark::State& state) {
    SpawnChild(state, "real");
}

void DialogStartUpToReady(benchmark::State& state) {
    for (auto _ : state) {
        FakeSystemServices services = ReadyServices();
        if (!ShowDialog(services, true)) {
            state.SkipWithError("the dialog did not become ready");
            return;
        }
    }
}

BENCHMARK(ProcessStartUpToReady)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1)
    ->Repetitions(BenchRepetitions(21))
    ->ReportAggregatesOnly(true);
BENCHMARK(ProcessStartUpToVerdict)
    ->Name("ProcessStartUpToVerdict/real")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1)
    ->Repetitions(BenchRepetitions(11))
    ->ReportAggregatesOnly(true);
BENCHMARK(DialogStartUpToReady)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Repetitions(BenchRepetitions(5))
    ->ReportAggregatesOnly(true);

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    if (argc == 3 && std::strcmp(argv[1], kChildFlag) == 0) {
        return RunChild(argc, argv);
    }
    // The in-process benchmark needs an application; the children make their own.
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    return RunBenchmarks();
}
