#pragma once
// The screen of the X server that the program runs on, through RandR 1.2:
// the modes of the output the program's window is on (else the primary, else
// the first lit one), switched for real.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/cvt_mode.h"
#include "platform/display.h"
#include "platform/display_backend.h"

struct _XDisplay;
struct ScreenFacts;

class XRandRDisplay : public DisplayBackend {
  public:
    // Connects to `displayName` (null: $DISPLAY) with a connection of its
    // own. Null when no server answers, its RandR is older than 1.2, or its
    // outputs are XWayland's.
    static std::unique_ptr<XRandRDisplay> open(const char* displayName = nullptr);
    // The sizes, current mode and EDID of the output we would drive, over a
    // connection of its own. Nothing when open() would give no backend or no
    // output is lit.
    static std::optional<ScreenFacts> readFacts(const char* displayName = nullptr);
    ~XRandRDisplay() override;
    XRandRDisplay(const XRandRDisplay&) = delete;
    XRandRDisplay& operator=(const XRandRDisplay&) = delete;

    // Modes are listed in the output's order, each at the one depth the
    // screen has (the pixmap bits per pixel of the root depth). A change
    // to another depth, to a rate outside the ranges, or that does not fit
    // the screen answers Unsupported; an X error on the way Failed. No modes
    // when no connected output drives a CRTC.
    std::vector<DisplayMode> modes() override;
    ScreenState screen() override;
    ApplyResult apply(const ModeRequest& request) override;
    void useOutput(const QString& name) override;

    int bitsPerPixel() const { return bpp_; }

  private:
    XRandRDisplay(_XDisplay* display, int bpp, bool hasPrimary, double mmPerPixelX,
                  double mmPerPixelY);
    ApplyResult switchTo(const ModeRequest& request);
    // The id of a generated mode on the output: found by its name or created,
    // and added to the output when missing; what it made goes on the record
    // of made modes on the server. None when the server refuses. Called
    // with the server grabbed.
    unsigned long provideMode(unsigned long output, const GeneratedMode& mode);
    // Takes every recorded mode that no CRTC shows off its output, and
    // destroys those made from nothing, whichever run of the program made
    // them. Called with the server grabbed.
    void tidyModes();
    // True when RandR has told of any change since the last call; takes the
    // notices off the queue.
    bool screenMayHaveChanged();
    DisplayMode readScreenMode();

    _XDisplay* display_;
    int bpp_;
    bool hasPrimary_;  // RandR 1.3 or newer
    // The screen's millimetres per pixel when we connected, kept across our
    // own resizes so that the reported DPI does not drift.
    double mmPerPixelX_, mmPerPixelY_;
    // The mode last read off the server; dropped on any RandR notice and on
    // our own changes.
    std::optional<DisplayMode> seen_;
    std::string wanted_;  // the output's name; empty: primary, else first lit
};
