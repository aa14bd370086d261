#pragma once
// What the machine's entries say about a mode switch: the rate the driver
// entry keeps for a size and depth, the monitor's ranges, and where the
// default mode is kept. Read above the backends, so that none of them
// reads the registry.
#include <QString>
#include <cstdint>
#include <optional>

#include "platform/refresh_estimate.h"

// The default mode: "Resolution" = "W,H", "BitsPerPixel" = "D".
struct StoredDisplayMode {
    std::uint32_t width = 0, height = 0, depth = 0;
    friend bool operator==(const StoredDisplayMode&, const StoredDisplayMode&) = default;
};

class ModeDefaults {
  public:
    virtual ~ModeDefaults() = default;
    // The RefreshRate text for the size at the depth; empty when none.
    virtual QString refreshRate(std::uint32_t depth, std::uint32_t width, std::uint32_t height) = 0;
    virtual std::optional<MonitorRanges> monitorRanges() = 0;
    // False when the store refuses the write.
    virtual bool storeDefault(const StoredDisplayMode& mode) = 0;
};
