/*
 * Picks one mode of a size for one of three rate requests: the driver default, optimal, or a rate
 * in Hz. Each branch prefers a listed mode. It makes a CVT mode only when mayGenerate is set and
 * the monitor's ranges, if known, accept that mode.
 */
#include "platform/mode_choice.h"

#include <cmath>

namespace {

ModeChoice driverDefault(const std::vector<ListedMode>& listed) {
    if (listed.empty()) return {ApplyResult::Unsupported, {}, {}};
    for (const ListedMode& m : listed)
        if (m.preferred) return {ApplyResult::Applied, m.id, {}};
    return {ApplyResult::Applied, listed.front().id, {}};
}

// A CVT mode at `rate`, provided the monitor's ranges allow it.
std::optional<GeneratedMode> guardedCvt(std::uint32_t width, std::uint32_t height, double rate,
                                        const std::optional<MonitorRanges>& ranges) {
    auto mode = cvtMode(width, height, rate);
    if (!mode) return std::nullopt;
    if (ranges && !ranges->allows(mode->horizontalKHz(), mode->refresh())) return std::nullopt;
    return mode;
}

}  // namespace

ModeChoice chooseMode(std::uint32_t width, std::uint32_t height, const RateChoice& rate,
                      const std::optional<MonitorRanges>& ranges,
                      const std::vector<ListedMode>& listed, bool mayGenerate) {
    if (rate.kind == RateChoice::Kind::DriverDefault) return driverDefault(listed);

    if (rate.kind == RateChoice::Kind::Optimal) {
        const double limit =
            ranges ? estimateMaxRefresh(ranges->hText, ranges->vText, int(height)) : 0;
        // No ranges, or an estimate that is zero, negative or NaN, leaves no limit to aim for.
        if (!(limit > 0)) return driverDefault(listed);
        const ListedMode* best = nullptr;
        for (const ListedMode& m : listed)
            if (m.refresh <= limit && (!best || m.refresh > best->refresh)) best = &m;
        const double whole = std::floor(limit);
        // Example: a limit of 75.6 Hz gives whole 75. With the best listed mode at 60 Hz, a 75 Hz
        // CVT mode is tried first; if the ranges refuse it, the 60 Hz mode is used.
        if (mayGenerate && whole >= 1 && (!best || whole > best->refresh)) {
            if (auto mode = guardedCvt(width, height, whole, ranges))
                return {ApplyResult::Applied, {}, std::move(mode)};
        }
        if (best) return {ApplyResult::Applied, best->id, {}};
        if (!mayGenerate) return driverDefault(listed);
        // Generation was allowed but made nothing, so there is no fallback to the driver default.
        return {ApplyResult::Unsupported, {}, {}};
    }

    const ListedMode* nearest = nullptr;
    for (const ListedMode& m : listed) {
        const double off = std::fabs(m.refresh - rate.hz);
        // A tie keeps the earlier mode, since only a strictly smaller offset replaces it.
        if (off <= 1.0 && (!nearest || off < std::fabs(nearest->refresh - rate.hz))) nearest = &m;
    }
    if (nearest) return {ApplyResult::Applied, nearest->id, {}};
    if (!mayGenerate) return driverDefault(listed);
    if (auto mode = guardedCvt(width, height, rate.hz, ranges))
        return {ApplyResult::Applied, {}, std::move(mode)};
    return {ApplyResult::Unsupported, {}, {}};
}
