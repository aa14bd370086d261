// One mode switch through the KDE backend on kwin_wayland's virtual output:
// a round trip for the output's state, one configuration, kwin's answer and
// the state after. No tool of Debian 12 makes the same change to compare
// with (kscreen-doctor fails on every change in a headless session), so
// this is the switch's own time.
#include <benchmark/benchmark.h>

#include "bench/support/desktop_sessions.h"
#include "platform/display_kde.h"

namespace {

using benchsessions::KWin;

void BM_KdeBackendSwitch(benchmark::State& state) {
    KWin& kwin = benchsessions::get<KWin>();
    if (!kwin.whyNot.isEmpty()) return state.SkipWithError(qPrintable(kwin.whyNot));
    auto display = KdeDisplay::open(kwin.socketPath().constData());
    if (!display) return state.SkipWithError("kwin offers no output management");
    // The virtual output's one mode: kwin applies it afresh each time.
    const ModeRequest request{1024, 768, 32, RateChoice::exactly(60), {}, false};
    for (auto _ : state) {
        if (display->apply(request) != ApplyResult::Applied)
            return state.SkipWithError("kwin refused the switch");
    }
}
BENCHMARK(BM_KdeBackendSwitch)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
