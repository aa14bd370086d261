#include "platform/display.h"

#include <QGuiApplication>
#include <QString>

#include "platform/default_machine.h"
#include "platform/display_gnome.h"
#include "platform/display_kde.h"
#include "platform/display_readonly.h"
#include "platform/display_sim.h"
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

// Under X the program's own server; on Wayland the X display the session
// offers through XWayland, if any. Elsewhere a set DISPLAY belongs to
// someone else.
bool mayUseXRandR(Screen kind) {
    return kind == Screen::X11 ||
           (kind == Screen::Wayland && !qEnvironmentVariableIsEmpty("DISPLAY"));
}

}  // namespace

std::unique_ptr<DisplayBackend> openSessionDisplay() {
    if (!qEnvironmentVariableIsEmpty("DISPLAY")) {
        if (auto xrandr = XRandRDisplay::open()) return xrandr;
    }
    if (!qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")) {
        if (auto gnome = GnomeDisplay::open()) return gnome;
        if (auto kde = KdeDisplay::open()) return kde;
    }
    return nullptr;
}

std::optional<ScreenFacts> readSessionFacts() {
    if (!qEnvironmentVariableIsEmpty("DISPLAY")) {
        if (auto facts = XRandRDisplay::readFacts()) return facts;
    }
    if (!qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")) {
        if (auto facts = GnomeDisplay::readFacts()) return facts;
        if (auto facts = KdeDisplay::readFacts()) return facts;
    }
    return std::nullopt;
}

std::unique_ptr<DisplayBackend> makeDisplay(RegStore& store) {
    const Screen kind = screenKind();
    if (kind == Screen::None) return std::make_unique<SimulatedDisplay>(store);
    if (mayUseXRandR(kind) || kind == Screen::Wayland) {
        if (auto session = openSessionDisplay()) return session;
    }
    // A real screen we cannot switch: shown as it is, never pretended.
    return std::make_unique<ReadOnlyDisplay>();
}

std::string firstStartMachine() {
    const Screen kind = screenKind();
    if (mayUseXRandR(kind) || kind == Screen::Wayland) {
        if (const auto facts = readSessionFacts()) return machineRegistryFor(*facts);
    }
    return defaultMachineRegistry();
}
