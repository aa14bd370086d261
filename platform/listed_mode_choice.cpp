/*
 * Refuses the cases where chooseMode would otherwise fall back to the driver default, then lets
 * chooseMode pick with generation off.
 */
#include "platform/listed_mode_choice.h"

#include <cmath>

ModeChoice chooseListedMode(std::uint32_t width, std::uint32_t height, const RateChoice& rate,
                            const std::optional<MonitorRanges>& ranges,
                            const std::vector<ListedMode>& listed) {
    if (listed.empty()) return {ApplyResult::Unsupported, {}, {}};
    // Only a rate in Hz needs a listed mode within 1 Hz; DriverDefault and Optimal pass straight
    // on.
    if (rate.kind == RateChoice::Kind::Hz) {
        bool near = false;
        for (const ListedMode& m : listed) near = near || std::fabs(m.refresh - rate.hz) <= 1.0;
        if (!near) return {ApplyResult::Unsupported, {}, {}};
    }
    return chooseMode(width, height, rate, ranges, listed, false);
}
