// Start-up to the message loop: Kelvane against a bare Qt window on the same
// platform, as whole processes, and the start-up order alone in-process.
#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QWidget>

#include "app/form2.h"
#include "app/kelvane.h"
#include "app/startup.h"
#include "platform/display_sim.h"
#include "platform/registry.h"
#include "platform/shell.h"
#include "ui/dialogs.h"

namespace {

// Runs a program in a folder and waits for it; false when it failed.
bool runIn(const char* program, const QString& folder) {
    const QByteArray dir = QFile::encodeName(folder);
    const pid_t pid = fork();
    if (pid == 0) {
        if (chdir(dir.constData()) != 0) _exit(127);
        execl(program, program, static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    return pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) &&
           WEXITSTATUS(status) == 0;
}

void BM_ProcessBareQtWindow(benchmark::State& state) {
    QTemporaryDir dir;
    for (auto _ : state)
        if (!runIn(BARE_WINDOW_PROBE, dir.path())) state.SkipWithError("probe failed");
}
BENCHMARK(BM_ProcessBareQtWindow)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same window with one line of text: it pays for the font set-up too.
void BM_ProcessTextQtWindow(benchmark::State& state) {
    QTemporaryDir dir;
    for (auto _ : state)
        if (!runIn(TEXT_WINDOW_PROBE, dir.path())) state.SkipWithError("probe failed");
}
BENCHMARK(BM_ProcessTextQtWindow)->Unit(benchmark::kMillisecond)->UseRealTime();

// One control of each kind the first page shows, in its faces: Qt's one-time
// set-up of those kinds and faces, which any such window pays.
void BM_ProcessControlsQtWindow(benchmark::State& state) {
    QTemporaryDir dir;
    for (auto _ : state)
        if (!runIn(CONTROLS_WINDOW_PROBE, dir.path())) state.SkipWithError("probe failed");
}
BENCHMARK(BM_ProcessControlsQtWindow)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ProcessKelvane(benchmark::State& state) {
    QTemporaryDir dir;
    QFile::copy(QStringLiteral(KELVANE_SOURCE_DIR "/docs/Kelvane.rtf"),
                dir.filePath("Kelvane.rtf"));
    // The first run writes the default machine beside the probe.
    runIn(KELVANE_PROBE, dir.path());
    for (auto _ : state)
        if (!runIn(KELVANE_PROBE, dir.path())) state.SkipWithError("probe failed");
}
BENCHMARK(BM_ProcessKelvane)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_BareQtWindow(benchmark::State& state) {
    for (auto _ : state) {
        QWidget window;
        window.resize(500, 373);
        window.show();
        QApplication::processEvents();
        benchmark::DoNotOptimize(window.winId());
    }
}
BENCHMARK(BM_BareQtWindow)->Unit(benchmark::kMillisecond);

// The start-up order alone, in a running application (pictures already drawn).
void BM_KelvaneStartup(benchmark::State& state) {
    QTemporaryDir dir;
    {
        // The first run writes the default machine; start-ups read it.
        RegStore warm(dir.filePath("system.reg"));
    }
    QFile manual(QStringLiteral(KELVANE_SOURCE_DIR "/docs/Kelvane.rtf"));
    manual.copy(dir.filePath("Kelvane.rtf"));
    for (auto _ : state) {
        Dialogs dialogs;
        dialogs.runner = [](QDialog&) { return 0; };
        RegStore store(dir.filePath("system.reg"));
        SimulatedDisplay display(store);
        DesktopShell shell;
        Services svc{store, {display, store}, shell, dialogs, dir.filePath("kelvane"), dir.path()};
        std::unique_ptr<Program> program = startProgram(svc);
        QApplication::processEvents();
        benchmark::DoNotOptimize(program->Kelvane->winId());
    }
}
BENCHMARK(BM_KelvaneStartup)->Unit(benchmark::kMillisecond);

}  // namespace
