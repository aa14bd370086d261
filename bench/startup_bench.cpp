// Start-up to the message loop: the whole start-up order on the default
// machine, against a bare Qt window shown on the same platform.
#include <benchmark/benchmark.h>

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
        Services svc{store, display, shell, dialogs, dir.filePath("kelvane"), dir.path()};
        std::unique_ptr<Program> program = startProgram(svc);
        QApplication::processEvents();
        benchmark::DoNotOptimize(program->Kelvane->winId());
    }
}
BENCHMARK(BM_KelvaneStartup)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
