#pragma once
// The screen of a wlroots compositor (sway, labwc, Wayfire) through its
// output-management protocol: the heads' listed modes, and custom modes at
// any rate the monitor's ranges allow.
#include <QString>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "platform/default_machine.h"
#include "platform/display_backend.h"

// One mode a head lists.
struct HeadMode {
    std::uint32_t width = 0, height = 0;
    std::int32_t refreshMHz = 0;
    bool preferred = false;
};

// What a switch sends for a head: one of its listed modes, or a custom mode
// of the request's size at `customMHz` (0 lets the compositor pick the rate).
struct HeadModeChoice {
    ApplyResult error = ApplyResult::Applied;  // else nothing is sent
    std::optional<std::size_t> listed;         // index into the head's modes
    std::int32_t customMHz = 0;
};

// The rate choice of `request` over the head's listed modes, guarded by its
// ranges as on X. A head that lists no mode of that size takes its driver
// default as a custom mode at the compositor's own rate.
HeadModeChoice chooseHeadMode(const std::vector<HeadMode>& modes, const ModeRequest& request);

class WlrootsDisplay : public DisplayBackend {
  public:
    // Connects to `socket` (null: $WAYLAND_DISPLAY) with a connection of its
    // own. Null when no compositor answers or it offers no output manager.
    static std::unique_ptr<WlrootsDisplay> open(const char* socket = nullptr);
    // The sizes and current mode of the output we would drive, over a
    // connection of its own; no EDID (the protocol carries none). Nothing
    // when open() would give no backend or no output is lit.
    static std::optional<ScreenFacts> readFacts(const char* socket = nullptr);
    ~WlrootsDisplay() override;
    WlrootsDisplay(const WlrootsDisplay&) = delete;
    WlrootsDisplay& operator=(const WlrootsDisplay&) = delete;

    // The head's modes at 32 bits per pixel; a head that lists none (custom
    // modes only) offers the grid's sizes up to its current size. A change
    // to another depth, or to a custom rate outside the ranges, answers
    // Unsupported and sends nothing; a configuration the compositor fails
    // or cancels answers Failed, and the heads are read again.
    std::vector<DisplayMode> modes() override;
    ScreenState screen() override;
    ApplyResult apply(const ModeRequest& request) override;
    void useOutput(const QString& name) override;

    // The head the backend works on now; empty when none is lit.
    QString outputName();

    struct State;

  private:
    explicit WlrootsDisplay(std::unique_ptr<State> state);
    std::unique_ptr<State> s_;
};
