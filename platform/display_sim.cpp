/*
 * Simulates a screen from the store: its modes are the "W,H" subkeys under each numeric depth key
 * of the first display driver's mode key. apply accepts exactly those and keeps the new mode in
 * memory only. The screen shows that mode, else the stored default, else 1024x768x16, always at
 * rate 0.
 */
#include "platform/display_sim.h"

#include <QString>
#include <QStringList>
#include <algorithm>

#include "platform/display_registry.h"
#include "platform/registry.h"
#include "platform/registry_paths.h"

SimulatedDisplay::SimulatedDisplay(RegStore& store) : store_(store) {}

std::vector<StoredDisplayMode> SimulatedDisplay::readModes() const {
    std::vector<StoredDisplayMode> modes;
    try {
        TRegistry reg(store_);
        const QString driver = firstDisplayDriverKey(store_);
        // Only the first driver counts, even when it lists no modes.
        if (driver.isEmpty() || !reg.OpenKey(driver + regpath::kDriverModes, false)) return modes;
        for (const QString& depthName : reg.GetKeyNames()) {
            const auto depth = parseDisplayNumber(depthName);
            // Depth keys that are not a positive number, like sizes that are not "W,H", are
            // skipped rather than ending the list.
            if (!depth || !reg.OpenKey(driver + regpath::kDriverModes + '\\' + depthName, false))
                continue;
            for (const QString& sizeName : reg.GetKeyNames()) {
                if (const auto size = parseResolutionKey(sizeName))
                    modes.push_back({size->first, size->second, *depth});
            }
        }
    } catch (const ERegistryException&) {
        // A store that cannot be listed offers what was read so far.
    }
    return modes;
}

StoredDisplayMode SimulatedDisplay::currentMode() const {
    // Once apply succeeded, the stored default is no longer read.
    if (current_) return *current_;
    if (const auto stored = readStoredDisplayMode(store_)) return *stored;
    return {kDefaultWidth, kDefaultHeight, kDefaultDepth};
}

bool SimulatedDisplay::isListed(const StoredDisplayMode& mode) const {
    const auto modes = readModes();
    return std::any_of(modes.begin(), modes.end(), [&](const StoredDisplayMode& m) {
        return m.width == mode.width && m.height == mode.height && m.depth == mode.depth;
    });
}

std::vector<DisplayMode> SimulatedDisplay::modes() {
    std::vector<DisplayMode> out;
    for (const StoredDisplayMode& m : readModes()) out.push_back({m.width, m.height, m.depth, 0});
    return out;
}

ScreenState SimulatedDisplay::screen() {
    const StoredDisplayMode now = currentMode();
    return {{now.width, now.height, now.depth, 0}, 1, kLogicalDpi, kLogicalDpi};
}

ApplyResult SimulatedDisplay::apply(const ModeRequest& request) {
    const StoredDisplayMode wanted{request.width, request.height, request.depth};
    // The list is reread, so a mode removed since enumeration is refused. Rate and ranges play no
    // part: 800x600x16 applies only when depth key 16 holds a key "800,600".
    if (!isListed(wanted)) return ApplyResult::Unsupported;
    current_ = wanted;
    return ApplyResult::Applied;
}
