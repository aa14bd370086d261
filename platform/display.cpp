#include "platform/display.h"

#include <QGuiApplication>
#include <QString>

#include "platform/default_machine.h"
#include "platform/display_gnome.h"
#include "platform/display_kde.h"
#include "platform/display_readonly.h"
#include "platform/display_sim.h"
#include "platform/display_wlroots.h"
#include "platform/display_xrandr.h"
#include "platform/registry.h"
#include "platform/registry_paths.h"

namespace {

enum class Screen { None, X11, Wayland, Other };

// What the program draws on. The offscreen and minimal platforms (and a
// program without a GUI) have no real screen at all.
Screen screenKind() {
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return Screen::None;
    const QString platform = QGuiApplication::platformName();
    if (platform == QLatin1String("xcb")) return Screen::X11;
    if (platform.startsWith(QLatin1String("wayland"))) return Screen::Wayland;
    if (platform == QLatin1String("offscreen") || platform == QLatin1String("minimal") ||
        platform == QLatin1String("minimalegl"))
        return Screen::None;
    return Screen::Other;
}

// A real screen whose session we may ask: the program's X server or Wayland
// compositor. On other platforms (eglfs, VNC) a set DISPLAY or
// WAYLAND_DISPLAY belongs to someone else.
bool mayAskSession(Screen kind) {
    return kind == Screen::X11 || kind == Screen::Wayland;
}

// The Wayland compositors' own interfaces, in the order they are tried: the
// first that the session's compositor offers drives the screen.
struct WaylandBackend {
    std::unique_ptr<DisplayBackend> (*open)();
    std::optional<ScreenFacts> (*facts)();
};
const WaylandBackend kWaylandBackends[] = {
    {[]() -> std::unique_ptr<DisplayBackend> { return WlrootsDisplay::open(); },
     [] { return WlrootsDisplay::readFacts(); }},
    {[]() -> std::unique_ptr<DisplayBackend> { return GnomeDisplay::open(); },
     [] { return GnomeDisplay::readFacts(); }},
    {[]() -> std::unique_ptr<DisplayBackend> { return KdeDisplay::open(); },
     [] { return KdeDisplay::readFacts(); }},
};

bool inWaylandSession() {
    return !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

}  // namespace

// An X server counts only when its outputs are not XWayland's: XWayland
// takes no mode changes, and the compositor under it may.
std::unique_ptr<DisplayBackend> openSessionDisplay() {
    if (!qEnvironmentVariableIsEmpty("DISPLAY")) {
        if (auto xrandr = XRandRDisplay::open()) return xrandr;
    }
    if (inWaylandSession()) {
        for (const WaylandBackend& backend : kWaylandBackends)
            if (auto display = backend.open()) return display;
    }
    return nullptr;
}

std::optional<ScreenFacts> readSessionFacts() {
    if (!qEnvironmentVariableIsEmpty("DISPLAY")) {
        if (auto facts = XRandRDisplay::readFacts()) return facts;
    }
    if (inWaylandSession()) {
        for (const WaylandBackend& backend : kWaylandBackends)
            if (auto facts = backend.facts()) return facts;
    }
    return std::nullopt;
}

std::unique_ptr<DisplayBackend> makeDisplay(RegStore& store) {
    const Screen kind = screenKind();
    if (kind == Screen::None) return std::make_unique<SimulatedDisplay>(store);
    if (mayAskSession(kind)) {
        if (auto session = openSessionDisplay()) return session;
    }
    // A real screen we cannot switch: shown as it is, never pretended.
    return std::make_unique<ReadOnlyDisplay>();
}

std::string firstStartMachine() {
    if (mayAskSession(screenKind())) {
        if (const auto facts = readSessionFacts()) return machineRegistryFor(*facts);
    }
    return defaultMachineRegistry();
}
