#include "platform/display.h"

#include <QGuiApplication>
#include <QString>

#include "platform/default_machine.h"
#include "platform/display_readonly.h"
#include "platform/display_sim.h"
#include "platform/display_xrandr.h"
#include "platform/registry.h"
#include "platform/registry_paths.h"

std::optional<DWORD> parseDisplayNumber(const QString& text) {
    if (text.isEmpty() || text.size() > 10) return std::nullopt;
    std::uint64_t value = 0;
    for (QChar c : text) {
        if (c < u'0' || c > u'9') return std::nullopt;
        value = value * 10 + (c.unicode() - u'0');
    }
    if (value == 0 || value > 0xFFFFFFFFu) return std::nullopt;
    return static_cast<DWORD>(value);
}

std::optional<std::pair<DWORD, DWORD>> parseResolutionKey(const QString& text) {
    const qsizetype comma = text.indexOf(u',');
    if (comma < 0) return std::nullopt;
    const auto width = parseDisplayNumber(text.left(comma));
    const auto height = parseDisplayNumber(text.mid(comma + 1));
    if (!width || !height) return std::nullopt;
    return std::pair{*width, *height};
}

std::optional<StoredDisplayMode> readStoredDisplayMode(RegStore& store) {
    try {
        TRegistry reg(store, HKEY_CURRENT_CONFIG);
        if (!reg.OpenKey(regpath::kDisplaySettings, false)) return std::nullopt;
        const auto size = parseResolutionKey(reg.ReadString("Resolution"));
        const auto depth = parseDisplayNumber(reg.ReadString("BitsPerPixel"));
        if (!size || !depth) return std::nullopt;
        return StoredDisplayMode{size->first, size->second, *depth};
    } catch (const ERegistryException&) {
        // A value of the wrong kind is no usable mode.
        return std::nullopt;
    }
}

bool writeStoredDisplayMode(RegStore& store, const StoredDisplayMode& mode) {
    try {
        TRegistry reg(store, HKEY_CURRENT_CONFIG);
        if (!reg.OpenKey(regpath::kDisplaySettings, true)) return false;
        reg.WriteString("Resolution", QString("%1,%2").arg(mode.width).arg(mode.height));
        reg.WriteString("BitsPerPixel", QString::number(mode.depth));
        return true;
    } catch (const ERegistryException&) {
        return false;
    }
}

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

std::unique_ptr<DisplayBackend> makeDisplay(RegStore& store) {
    const Screen kind = screenKind();
    if (kind == Screen::None) return std::make_unique<SimulatedDisplay>(store);
    if (mayUseXRandR(kind)) {
        if (auto xrandr = XRandRDisplay::open(store)) return xrandr;
    }
    // A real screen we cannot switch: shown as it is, never pretended.
    return std::make_unique<ReadOnlyDisplay>();
}

std::string firstStartMachine() {
    if (mayUseXRandR(screenKind())) {
        if (const auto facts = XRandRDisplay::readFacts()) return machineRegistryFor(*facts);
    }
    return defaultMachineRegistry();
}
