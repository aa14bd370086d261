#pragma once
// What a display backend offers: the modes of the screen the program runs
// on, the screen as it is now, and a switch to another mode. Backends know
// nothing of how the program's pages ask for these.
#include <cstdint>
#include <vector>

struct DisplayMode {
    std::uint32_t width = 0, height = 0;  // pixels
    std::uint32_t depth = 0;              // bits per pixel
    std::uint32_t rate = 0;               // Hz; 0 when not known or not asked for

    friend bool operator==(const DisplayMode&, const DisplayMode&) = default;
};

struct ScreenState {
    DisplayMode mode;  // the size and depth shown now
    int planes = 1;    // colour planes
    int dpiX = 96, dpiY = 96;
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
    // Switches to the mode's width, height and depth; a request leaves the
    // rate at 0 and the backend picks it. With makeDefault the mode is also
    // stored as the one the next start shows.
    virtual ApplyResult apply(const DisplayMode& mode, bool makeDefault) = 0;
};
