#pragma once
// Driver rates and monitor ranges a test sets by hand, and the default
// modes stored through them.
#include <map>
#include <optional>
#include <tuple>
#include <vector>

#include "platform/mode_defaults.h"

class FixedModeDefaults : public ModeDefaults {
  public:
    // RefreshRate texts by (depth, width, height); missing ones read empty.
    std::map<std::tuple<std::uint32_t, std::uint32_t, std::uint32_t>, QString> rates;
    std::optional<MonitorRanges> ranges;
    bool refuseStore = false;
    std::vector<StoredDisplayMode> stored;

    QString refreshRate(std::uint32_t depth, std::uint32_t width, std::uint32_t height) override {
        const auto it = rates.find({depth, width, height});
        return it == rates.end() ? QString() : it->second;
    }
    std::optional<MonitorRanges> monitorRanges() override { return ranges; }
    bool storeDefault(const StoredDisplayMode& mode) override {
        if (refuseStore) return false;
        stored.push_back(mode);
        return true;
    }
};
