#pragma once
// Which mode of a size a switch uses, from the driver entry's refresh value
// and the monitor's ranges.
#include <cstdint>
#include <optional>
#include <vector>

#include "platform/cvt_mode.h"
#include "platform/display_backend.h"
#include "platform/refresh_estimate.h"

// One mode of the requested size as the server lists it for the output.
struct ListedMode {
    unsigned long id;
    double refresh;  // Hz
    bool preferred;
};

struct ModeChoice {
    ApplyResult error = ApplyResult::Applied;  // else no mode to switch to
    std::optional<unsigned long> listed;       // a mode the server lists
    std::optional<GeneratedMode> generated;    // else one to create
};

// The driver default takes the preferred listed mode of the size (else its
// first); "optimal" the highest rate the estimate from `ranges` allows; N Hz
// the listed mode within 1 Hz of N, else a CVT mode at N. `listed` are the
// output's modes of that size in its order. A generated mode must lie inside
// `ranges` (when there are any) and is only made when `mayGenerate`;
// otherwise the driver default stands in.
ModeChoice chooseMode(std::uint32_t width, std::uint32_t height, const RateChoice& rate,
                      const std::optional<MonitorRanges>& ranges,
                      const std::vector<ListedMode>& listed, bool mayGenerate);
