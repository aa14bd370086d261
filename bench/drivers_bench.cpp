// Loading a driver's rates and saving the grid, on the default machine and on
// a 16 MB store with many other branches and many more display mode keys.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <memory>
#include <string>

#include "app/form2.h"
#include "app/kelvane.h"
#include "app/startup.h"
#include "platform/default_machine.h"
#include "platform/display_sim.h"
#include "platform/registry.h"
#include "platform/shell.h"
#include "ui/dialogs.h"

namespace {

// 16 MiB: 16 << 20 is 16,777,216 bytes; largeStore appends filler until its text reaches at least
// this size, so it may overshoot by one entry.
constexpr size_t kLargeSize = 16u << 20;
constexpr const char* kClass = "HKEY_LOCAL_MACHINE\\System\\CurrentControlSet\\Services\\Class";

// The default machine, three more display drivers with thousands of mode
// keys each, a hundred extra modes for the first driver, and bulk elsewhere.
std::string largeStore() {
    std::string out = defaultMachineRegistry();
    char buf[512];
    // Drivers 0001 to 0003 each get a branch and a default subkey naming card1.drv to card3.drv.
    for (int d = 1; d <= 3; ++d) {
        std::snprintf(buf, sizeof buf,
                      "[%s\\Display\\000%d]\r\n\"DriverDesc\"=\"Adapter %d\"\r\n"
                      "\"DriverDate\"=\"1-1-1999\"\r\n\r\n[%s\\Display\\000%d\\default]\r\n"
                      "\"drv\"=\"card%d.drv\"\r\n\"ddc\"=\"1\"\r\n\r\n",
                      kClass, d, d, kClass, d, d);
        out.append(buf);
        // Four depths × 2000 keys gives 8000 mode keys per driver, 24,000 in all; widths run 320
        // to 2319, heights wrap back to 200 at i = 1400, and rates cycle 60 to 99.
        for (int depth : {8, 16, 24, 32})
            for (int i = 0; i < 2000; ++i) {
                std::snprintf(buf, sizeof buf,
                              "[%s\\Display\\000%d\\MODES\\%d\\%d,%d]\r\n\"RefreshRate\"=\"%d\"\r\n"
                              "\r\n",
                              kClass, d, depth, 320 + i, 200 + i % 1400, 60 + i % 40);
                out.append(buf);
            }
    }
    // Driver 0000 gets 100 more modes, 2100,1600 to 2199,1699, alternating 32 bits for even i and
    // 16 for odd, each with RefreshRate 0.
    for (int i = 0; i < 100; ++i) {
        std::snprintf(buf, sizeof buf,
                      "[%s\\Display\\0000\\MODES\\%d\\%d,%d]\r\n\"RefreshRate\"=\"0\"\r\n\r\n",
                      kClass, i % 2 ? 16 : 32, 2100 + i, 1600 + i);
        out.append(buf);
    }
    for (unsigned i = 0; out.size() < kLargeSize; ++i) {
        if (i % 2 == 0) {
            std::snprintf(buf, sizeof buf,
                          "[HKEY_LOCAL_MACHINE\\Enum\\PCI\\VEN_%04X&DEV_%04X\\%u]\r\n"
                          "\"DeviceDesc\"=\"PCI Device %u\"\r\n\"ConfigFlags\"=hex:00,00,00,00\r\n"
                          "\"Driver\"=\"System\\\\%04u\"\r\n\r\n",
                          i % 0xffff, (i * 7) % 0xffff, i, i, i % 10000);
        } else {
            std::snprintf(buf, sizeof buf,
                          "[HKEY_LOCAL_MACHINE\\Software\\Vendor%u\\Tool%u\\Settings]\r\n"
                          "\"LastFile\"=\"C:\\\\My Documents\\\\file%u.txt\"\r\n"
                          "\"Count\"=dword:%08x\r\n\r\n",
                          i % 50, i, i, i);
        }
        out.append(buf);
    }
    return out;
}

// One started program on its own store; dialogs answer with their default.
struct Running {
    // Members are built top to bottom and destroyed in reverse, so each object given a reference
    // (display, svc, program) is made after and destroyed before what it was given.
    QTemporaryDir dir;
    std::unique_ptr<RegStore> store;
    std::unique_ptr<SimulatedDisplay> display;
    DesktopShell shell;
    Dialogs dialogs;
    std::unique_ptr<Services> svc;
    std::unique_ptr<Program> program;
    qint64 bytes = 0;

    explicit Running(bool large) {
        const QString path = dir.filePath("system.reg");
        if (large) {
            const std::string text = largeStore();
            QFile f(path);
            f.open(QIODevice::WriteOnly);
            f.write(text.data(), static_cast<qint64>(text.size()));
        }
        // Every dialog returns 0 at once, so a question during start-up or a save does not wait
        // for input.
        dialogs.runner = [](QDialog&) { return 0; };
        store = std::make_unique<RegStore>(path);
        display = std::make_unique<SimulatedDisplay>(*store);
        svc = std::make_unique<Services>(Services{
            *store, {*display, *store}, shell, dialogs, dir.filePath("kelvane"), dir.path()});
        program = startProgram(*svc);
        // Read after start-up, so it is the file's size as start-up left it; for the small store
        // no file is written beforehand.
        bytes = QFile(path).size();
    }
    TKelvane& k() { return *program->Kelvane; }
};

Running& running(int which) {
    // Both are built on the first call, whichever is asked for, so the first benchmark to run pays
    // for the 16 MB store outside its timed loop; later calls reuse them with whatever state
    // earlier benchmarks left.
    static Running small(false), large(true);
    return which == 0 ? small : large;
}

void BM_DriverLoad(benchmark::State& state) {
    Running& r = running(static_cast<int>(state.range(0)));
    state.counters["store_MB"] = static_cast<double>(r.bytes) / (1 << 20);
    r.k().drivers->setCurrentIndex(0);
    for (auto _ : state) r.k().driversChange();
}
BENCHMARK(BM_DriverLoad)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_DriverSave(benchmark::State& state) {
    Running& r = running(static_cast<int>(state.range(0)));
    state.counters["store_MB"] = static_cast<double>(r.bytes) / (1 << 20);
    r.k().drivers->setCurrentIndex(0);
    // Loaded once before timing, so the save has a driver's grid to write and each iteration times
    // only the save.
    r.k().driversChange();
    for (auto _ : state) r.k().SaveGfxSettingsClick();
}
BENCHMARK(BM_DriverSave)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
