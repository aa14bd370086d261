#pragma once
// The display as the first display driver's registry entry describes it: used
// wherever no X server with RandR 1.2 is at hand, and by the window tests.
#include <cstdint>
#include <optional>
#include <vector>

#include "platform/display_backend.h"
#include "platform/display_registry.h"

class RegStore;

class SimulatedDisplay : public DisplayBackend {
  public:
    explicit SimulatedDisplay(RegStore& store);

    // The listed modes as the store holds them now: depths in key order,
    // resolutions in key order within each depth.
    std::vector<DisplayMode> modes() override;
    ScreenState screen() override;
    // Listed modes only; any other answers Unsupported. The rate is not
    // simulated.
    ApplyResult apply(const ModeRequest& request) override;

    // The mode shown when the store holds no current mode.
    static constexpr std::uint32_t kDefaultWidth = 1024, kDefaultHeight = 768, kDefaultDepth = 16;
    static constexpr int kLogicalDpi = 96;

  private:
    std::vector<StoredDisplayMode> readModes() const;
    StoredDisplayMode currentMode() const;
    bool isListed(const StoredDisplayMode& mode) const;

    RegStore& store_;
    // Set by the first successful change; until then the store's default holds.
    std::optional<StoredDisplayMode> current_;
};
