#pragma once
// What a display backend offers: the modes of the screen the program runs
// on, the screen as it is now, and a switch to another mode. Backends know
// nothing of the registry: the rate and the monitor's ranges reach them
// resolved, in the request.
#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

#include "platform/refresh_estimate.h"

struct DisplayMode {
    std::uint32_t width = 0, height = 0;  // pixels
    std::uint32_t depth = 0;              // bits per pixel
    std::uint32_t rate = 0;               // Hz; 0 when not known or not asked for

    friend bool operator==(const DisplayMode&, const DisplayMode&) = default;
};

struct ScreenState {
    DisplayMode mode;  // the size, depth and (where known) rate shown now
    int planes = 1;    // colour planes
    int dpiX = 96, dpiY = 96;
};

// The rate a switch asks for, as a driver entry's RefreshRate text says it.
struct RateChoice {
    enum class Kind {
        DriverDefault,  // "0", empty or no number: the output's preferred mode
        Optimal,        // "-1": the highest rate the monitor's ranges allow
        Hz,             // a rate in Hz
    };
    Kind kind = Kind::DriverDefault;
    double hz = 0;  // Kind::Hz only

    static RateChoice driverDefault() { return {}; }
    static RateChoice optimal() { return {Kind::Optimal, 0}; }
    static RateChoice exactly(double hz) { return {Kind::Hz, hz}; }
    // Negative rates other than -1 and texts that are no number are the
    // driver default, as the driver itself reads them.
    static RateChoice fromText(const QString& text);

    friend bool operator==(const RateChoice&, const RateChoice&) = default;
};

// A complete switch: the size and depth, the rate to pick among the
// output's modes (or to make, where the backend can), and the monitor's
// ranges, which every mode a backend makes must lie inside.
struct ModeRequest {
    std::uint32_t width = 0, height = 0, depth = 0;
    RateChoice rate;
    std::optional<MonitorRanges> ranges;
    // Also kept as the default. The default is stored above the backends;
    // this tells a backend whose compositor keeps modes of its own.
    bool persist = false;
};

enum class ApplyResult {
    Applied,
    NotStored,     // switched, but storing it as the default failed
    NeedsRestart,  // takes effect only after a restart
    Failed,        // the driver or server failed the switch
    Unsupported,   // the screen cannot show that mode
    BadRequest,    // the backend takes no request of that form
    Unknown,       // an answer the backend cannot name
};

class DisplayBackend {
  public:
    virtual ~DisplayBackend() = default;
    // Every mode on offer in the backend's own order, read afresh.
    virtual std::vector<DisplayMode> modes() = 0;
    virtual ScreenState screen() = 0;
    // Switches to the request's size and depth at the rate it names.
    virtual ApplyResult apply(const ModeRequest& request) = 0;
    // True where the compositor itself asks whether to keep a change also
    // kept as the default, and goes back on its own: the program then asks
    // nothing after such a change.
    virtual bool confirmsPersistentChanges() { return false; }
    // The output to work on, by the name Qt gives the screen of the program's
    // window (RandR's output name under X, the wl_output name on Wayland).
    // Empty, or a name the backend does not find lit: the backend's own
    // choice. Backends with one screen only ignore it.
    virtual void useOutput(const QString& name) { (void)name; }
};
