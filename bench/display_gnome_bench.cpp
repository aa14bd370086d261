// One mode switch through the GNOME backend (reading mutter's state, then
// ApplyMonitorsConfig over QtDBus) against gdbus making the same
// ApplyMonitorsConfig call, on the same nested mutter in the same run.
#include <benchmark/benchmark.h>

#include <QRegularExpression>

#include "bench/support/desktop_sessions.h"
#include "platform/display_gnome.h"

namespace {

using benchsessions::Mutter;

// Between 800 x 600 at 75 Hz and 1024 x 768 at 85, so that each call is a
// real switch.
void BM_GnomeBackendSwitch(benchmark::State& state) {
    // A non-empty whyNot means the nested mutter could not be used; its text becomes the skip
    // reason.
    Mutter& mutter = benchsessions::get<Mutter>();
    if (!mutter.whyNot.isEmpty()) return state.SkipWithError(qPrintable(mutter.whyNot));
    auto display = GnomeDisplay::open(mutter.session->busAddress);
    if (!display) return state.SkipWithError("no DisplayConfig on mutter's bus");
    const ModeRequest small{800, 600, 32, RateChoice::exactly(75), {}, false};
    const ModeRequest large{1024, 768, 32, RateChoice::exactly(85), {}, false};
    // flip alternates the target: turn 0 applies small, turn 1 large, turn 2 small again, so after
    // the first turn each apply changes the mode in force.
    bool flip = false;
    for (auto _ : state) {
        if (display->apply(flip ? large : small) != ApplyResult::Applied)
            return state.SkipWithError("mutter refused the switch");
        flip = !flip;
    }
}
// Real time is reported, so waiting on mutter's reply counts, not only this process's CPU time.
BENCHMARK(BM_GnomeBackendSwitch)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_GdbusSwitch(benchmark::State& state) {
    Mutter& mutter = benchsessions::get<Mutter>();
    if (!mutter.whyNot.isEmpty()) return state.SkipWithError(qPrintable(mutter.whyNot));
    // ApplyMonitorsConfig needs the serial of mutter's current state; the pattern takes the first
    // uint32 of gdbus's reply, so '(uint32 7, ...' gives 7. It is read once and reused for every
    // call.
    const auto serial =
        QRegularExpression(R"(^\(uint32 (\d+),)")
            .match(mutter.session->run("gdbus", benchsessions::mutterStateCall()).out);
    if (!serial.hasMatch()) return state.SkipWithError("no state from mutter");
    // Arguments: the serial, method 1, one logical monitor at 0,0 with scale 1.0, transform 0 and
    // primary, holding connector LVDS1 in the given mode, then empty property maps.
    auto call = [&](const char* mode) {
        return QStringList{
            "call",
            "--session",
            "--dest",
            "org.gnome.Mutter.DisplayConfig",
            "--object-path",
            "/org/gnome/Mutter/DisplayConfig",
            "--method",
            "org.gnome.Mutter.DisplayConfig.ApplyMonitorsConfig",
            serial.captured(1),
            "1",
            QString("[(0, 0, 1.0, 0, true, [('LVDS1', '%1', @a{sv} {})])]").arg(mode),
            "@a{sv} {}"};
    };
    const QStringList small = call("800x600@75.000"), large = call("1024x768@85.000");
    bool flip = false;
    for (auto _ : state) {
        if (mutter.session->run("gdbus", flip ? large : small).exitCode != 0)
            return state.SkipWithError("gdbus's switch was refused");
        flip = !flip;
    }
}
BENCHMARK(BM_GdbusSwitch)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
