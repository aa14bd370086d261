#include "platform/display_sim.h"

#include <QString>
#include <QStringList>
#include <algorithm>

#include "platform/display_registry.h"
#include "platform/registry.h"
#include "platform/registry_paths.h"

namespace {

constexpr DWORD kModeFields = DM_BITSPERPEL | DM_PELSWIDTH | DM_PELSHEIGHT;
constexpr int kLogicalDpi = 96;

}  // namespace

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

BOOL SimulatedDisplay::EnumDisplaySettingsA(const char* device, DWORD modeNum, DEVMODE* mode) {
    if (device || !mode) return 0;
    // Mode 0 starts an enumeration: read afresh so that keys saved or deleted
    // since the last one are seen.
    if (modeNum == 0) enumerated_ = readModes();
    if (modeNum >= enumerated_.size()) return 0;
    const StoredDisplayMode& m = enumerated_[modeNum];
    mode->dmFields = kModeFields;
    mode->dmPelsWidth = m.width;
    mode->dmPelsHeight = m.height;
    mode->dmBitsPerPel = m.depth;
    mode->dmDisplayFrequency = 0;
    return 1;
}

LONG SimulatedDisplay::ChangeDisplaySettingsA(DEVMODE* mode, DWORD flags) {
    if (!mode) return DISP_CHANGE_BADMODE;
    // Fields that the request leaves out keep their current values.
    const StoredDisplayMode now = currentMode();
    const StoredDisplayMode wanted{
        (mode->dmFields & DM_PELSWIDTH) ? mode->dmPelsWidth : now.width,
        (mode->dmFields & DM_PELSHEIGHT) ? mode->dmPelsHeight : now.height,
        (mode->dmFields & DM_BITSPERPEL) ? mode->dmBitsPerPel : now.depth};

    LONG result;
    if (!scriptedResults.empty()) {
        result = scriptedResults.front();
        scriptedResults.pop_front();
    } else if (flags & ~CDS_UPDATEREGISTRY) {
        result = DISP_CHANGE_BADFLAGS;
    } else {
        result = isListed(wanted) ? DISP_CHANGE_SUCCESSFUL : DISP_CHANGE_BADMODE;
    }
    if (result == DISP_CHANGE_SUCCESSFUL) {
        current_ = wanted;
        if ((flags & CDS_UPDATEREGISTRY) && !writeStoredDisplayMode(store_, wanted))
            result = DISP_CHANGE_NOTUPDATED;
    }
    changes.push_back(
        {mode->dmPelsWidth, mode->dmPelsHeight, mode->dmBitsPerPel, mode->dmFields, flags, result});
    return result;
}

int SimulatedDisplay::GetSystemMetrics(int index) {
    switch (index) {
        case SM_CXSCREEN:
            return static_cast<int>(currentMode().width);
        case SM_CYSCREEN:
            return static_cast<int>(currentMode().height);
        default:
            return 0;
    }
}

HDC SimulatedDisplay::GetDC(HWND) {
    ++openContexts;
    return &openContexts;
}

int SimulatedDisplay::ReleaseDC(HWND, HDC dc) {
    if (dc != &openContexts || openContexts == 0) return 0;
    --openContexts;
    return 1;
}

int SimulatedDisplay::GetDeviceCaps(HDC dc, int index) {
    if (dc != &openContexts) return 0;
    switch (index) {
        case BITSPIXEL:
            return static_cast<int>(currentMode().depth);
        case PLANES:
            return 1;
        case LOGPIXELSX:
        case LOGPIXELSY:
            return kLogicalDpi;
        default:
            return 0;
    }
}
