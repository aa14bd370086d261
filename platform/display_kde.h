#pragma once
// The screen of a KDE Plasma session, through the compositor's output device
// and output management protocols on a Wayland connection of its own: the
// modes the output device lists, and changes among them. Needs no GUI.
#include <memory>
#include <optional>
#include <vector>

#include "platform/display_backend.h"

struct ScreenFacts;
struct wl_display;
class QSocketNotifier;

class KdeDisplay : public DisplayBackend {
  public:
    // Connects to the Wayland socket `socketName` (null: $WAYLAND_DISPLAY).
    // Null when no compositor answers there or it does not offer both the
    // output devices and their management.
    static std::unique_ptr<KdeDisplay> open(const char* socketName = nullptr);
    // The sizes, current mode and EDID of the output we would drive, over a
    // connection of its own. Nothing when open() would give no backend or no
    // output is lit.
    static std::optional<ScreenFacts> readFacts(const char* socketName = nullptr);
    ~KdeDisplay() override;
    KdeDisplay(const KdeDisplay&) = delete;
    KdeDisplay& operator=(const KdeDisplay&) = delete;

    // The first enabled output with a current mode; its listed modes at 32
    // bits per pixel. The compositor makes no modes: a size or rate with no
    // listed mode (within 1 Hz) answers Unsupported and nothing is sent.
    std::vector<DisplayMode> modes() override;
    ScreenState screen() override;
    ApplyResult apply(const ModeRequest& request) override;

    // The protocol versions bound: ours or the compositor's, the lower.
    unsigned deviceVersion() const;
    unsigned managementVersion() const;

    struct Session;  // the connection and the objects it tells of

  private:
    explicit KdeDisplay(std::unique_ptr<Session> session);
    void readWhatArrived();

    std::unique_ptr<Session> session_;
    std::unique_ptr<QSocketNotifier> notifier_;
};
