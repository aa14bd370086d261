// One mode switch on sway's headless output through the wlroots backend, and
// the same switch made by wlr-randr, in the same run on the same sway. Each
// iteration switches between 1024 x 768 at 85 Hz and 800 x 600 at 60 Hz, both
// custom modes, so that every iteration changes the screen.
#include <benchmark/benchmark.h>

#include <QProcess>
#include <QStandardPaths>
#include <memory>

#include "platform/display_wlroots.h"
#include "tests/wayland/sway_server.h"

namespace {

swaytest::Sway& sway() {
    static swaytest::Sway instance;
    return instance;
}

struct Step {
    std::uint32_t width, height;
    double hz;
    const char* tool;  // wlr-randr's words for it
};
const Step kSteps[] = {{1024, 768, 85, "1024x768@85Hz"}, {800, 600, 60, "800x600@60Hz"}};

ModeRequest requestFor(const Step& step) {
    ModeRequest r;
    r.width = step.width;
    r.height = step.height;
    r.depth = 32;
    r.rate = RateChoice::exactly(step.hz);
    return r;
}

// sway's own word that the last switch of the run reached the screen.
void checkLastStep(benchmark::State& state, std::size_t steps) {
    if (steps == 0) return;
    const Step& last = kSteps[(steps - 1) % 2];
    const swaytest::SwayOutput o = sway().output("HEADLESS-1");
    if (!o.active || o.width != int(last.width) || o.height != int(last.height) ||
        o.refreshMHz != int(last.hz * 1000))
        state.SkipWithError("sway does not show the last switch");
}

bool skipWithoutSway(benchmark::State& state) {
    if (sway().ok()) return false;
    state.SkipWithError(sway().whyNot.toStdString().c_str());
    return true;
}

// The program's switch: its connection is open, as while the window shows.
void BM_WlrootsBackendSwitch(benchmark::State& state) {
    if (skipWithoutSway(state)) return;
    auto display = WlrootsDisplay::open(sway().socket.toLocal8Bit().constData());
    if (!display) {
        state.SkipWithError("no output manager");
        return;
    }
    std::size_t i = 0;
    for (auto _ : state) {
        if (display->apply(requestFor(kSteps[i++ % 2])) != ApplyResult::Applied) {
            state.SkipWithError("the switch failed");
            return;
        }
    }
    checkLastStep(state, i);
}
BENCHMARK(BM_WlrootsBackendSwitch)->Unit(benchmark::kMillisecond);

// The same with a fresh connection each time, as the tool has to make.
void BM_WlrootsBackendConnectAndSwitch(benchmark::State& state) {
    if (skipWithoutSway(state)) return;
    std::size_t i = 0;
    for (auto _ : state) {
        auto display = WlrootsDisplay::open(sway().socket.toLocal8Bit().constData());
        if (!display || display->apply(requestFor(kSteps[i++ % 2])) != ApplyResult::Applied) {
            state.SkipWithError("the switch failed");
            return;
        }
    }
    checkLastStep(state, i);
}
BENCHMARK(BM_WlrootsBackendConnectAndSwitch)->Unit(benchmark::kMillisecond);

void BM_WlrRandrSwitch(benchmark::State& state) {
    if (skipWithoutSway(state)) return;
    if (QStandardPaths::findExecutable("wlr-randr").isEmpty()) {
        state.SkipWithError("wlr-randr is not installed");
        return;
    }
    QProcessEnvironment env = sway().clientEnvironment();
    std::size_t i = 0;
    for (auto _ : state) {
        QProcess tool;
        tool.setProcessEnvironment(env);
        // --on: the tool sees the head in a custom mode as disabled too.
        tool.start("wlr-randr",
                   {"--output", "HEADLESS-1", "--on", "--custom-mode", kSteps[i++ % 2].tool});
        if (!tool.waitForFinished(10000) || tool.exitCode() != 0) {
            state.SkipWithError("wlr-randr failed");
            return;
        }
    }
    checkLastStep(state, i);
}
BENCHMARK(BM_WlrRandrSwitch)->Unit(benchmark::kMillisecond);

}  // namespace
