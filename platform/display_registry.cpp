/*
 * Reads and writes display settings in a registry store through TRegistry. This covers the first
 * display driver and monitor class entries, the driver's refresh rate for each mode and its
 * defaults, the monitor's stored ranges, and the saved mode under HKEY_CURRENT_CONFIG. Each
 * function opens its own TRegistry on the store, and registry exceptions become an empty string,
 * nullopt or false. Writes run inside store.transaction, so that each change lands as a whole.
 */
#include "platform/display_registry.h"

#include <QStringList>
#include <cstdint>

#include "platform/default_machine.h"
#include "platform/registry.h"
#include "platform/registry_paths.h"

namespace {

// The first entry of a class: its key ends in "\000" and the lowest digit.
QString firstKey(TRegistry& reg, const char* cls) {
    // Tries the digits 0 to 9 in order and returns the first entry path that opens. Later callers
    // rely on that key being left open.
    for (char digit = '0'; digit <= '9'; ++digit) {
        const QString path =
            QLatin1String(cls) + QLatin1String(regpath::kEntryPrefix) + QChar(digit);
        if (reg.OpenKey(path, false)) return path;
    }
    return {};
}

}  // namespace

QString firstDisplayDriverKey(RegStore& store) {
    try {
        TRegistry reg(store);
        return firstKey(reg, regpath::kDisplayClass);
    } catch (const ERegistryException&) {
        return {};
    }
}

QString driverRefreshRate(RegStore& store, std::uint32_t depth, std::uint32_t width,
                          std::uint32_t height) {
    try {
        TRegistry reg(store);
        const QString driver = firstKey(reg, regpath::kDisplayClass);
        if (driver.isEmpty()) return {};
        // Driver entry, then the modes path, depth, and "width,height": depth 32 at 1024x768 ends
        // in "\32\1024,768".
        const QString key = QString("%1%2\\%3\\%4,%5")
                                .arg(driver, QLatin1String(regpath::kDriverModes))
                                .arg(depth)
                                .arg(width)
                                .arg(height);
        // A mode key that is not there gives an empty string, which callers take as the driver
        // default.
        if (!reg.OpenKey(key, false)) return {};
        return reg.ReadString(QStringLiteral("RefreshRate"));
    } catch (const ERegistryException&) {
        // A value of another kind is no rate: the driver default.
        return {};
    }
}

std::optional<MonitorRanges> storedMonitorRanges(RegStore& store) {
    try {
        TRegistry reg(store);
        const QString monitor = firstKey(reg, regpath::kMonitorClass);
        if (monitor.isEmpty() || !reg.OpenKey(monitor + regpath::kMonitorModes, false))
            return std::nullopt;
        // The names of the subkeys under the monitor's modes key; only the first name in the list
        // is read.
        const QStringList modes = reg.GetKeyNames();
        if (modes.isEmpty() ||
            !reg.OpenKey(monitor + regpath::kMonitorModes + '\\' + modes.first(), false))
            return std::nullopt;
        return parseMonitorRanges(reg.ReadString(QStringLiteral("mode1")));
    } catch (const ERegistryException&) {
        return std::nullopt;
    }
}

QString driverDefaultValue(RegStore& store, const QString& name) {
    try {
        TRegistry reg(store);
        const QString driver = firstKey(reg, regpath::kDisplayClass);
        // An empty string both when the entry or its defaults key is missing and when the value is
        // empty.
        if (driver.isEmpty() || !reg.OpenKey(driver + regpath::kDriverDefault, false)) return {};
        return reg.ReadString(name);
    } catch (const ERegistryException&) {
        return {};
    }
}

// Returns true only when something was written; a store that already matches the entry is left
// untouched.
bool refreshMonitorEntry(RegStore& store, const EdidMonitor& entry) {
    const QString desc = QString::fromStdString(entry.desc);
    const QString maxRes = QString::fromStdString(entry.maxResolution);
    const QString dpms = QString::fromStdString(entry.dpms);
    const QString mode1 = QString::fromStdString(entry.mode1);
    // The monitor key that says so already, else empty.
    auto matching = [&](TRegistry& reg) {
        const QString monitor = firstKey(reg, regpath::kMonitorClass);
        // These reads use the key that firstKey left open, which is the monitor entry itself.
        if (monitor.isEmpty() || reg.ReadString("DriverDesc") != desc ||
            reg.ReadString("MaxResolution") != maxRes || reg.ReadString("DPMS") != dpms)
            return false;
        const QString modes = monitor + regpath::kMonitorModes;
        if (!reg.OpenKey(modes, false)) return false;
        const QStringList names = reg.GetKeyNames();
        // A match needs exactly one mode subkey, named like MaxResolution regardless of case,
        // whose Mode1 value is equal to the entry's.
        return names.size() == 1 && names.first().compare(maxRes, Qt::CaseInsensitive) == 0 &&
               reg.OpenKey(modes + '\\' + names.first(), false) && reg.ReadString("Mode1") == mode1;
    };
    {
        // Looked at first without the write lock: a store the user made
        // read-only is fine as long as it needs no change.
        TRegistry reg(store);
        if (matching(reg)) return false;
    }
    bool wrote = false;
    // Read again and written under one lock, so that a page saving
    // meanwhile is not half overwritten.
    store.transaction([&] {
        TRegistry reg(store);
        if (matching(reg)) return;
        QString monitor = firstKey(reg, regpath::kMonitorClass);
        // With no monitor entry in the class, one ending in digit 0 is created.
        if (monitor.isEmpty())
            monitor = QLatin1String(regpath::kMonitorClass) + regpath::kEntryPrefix + '0';
        reg.OpenKey(monitor, true);
        reg.WriteString("DriverDesc", desc);
        reg.WriteString("MaxResolution", maxRes);
        reg.WriteString("DPMS", dpms);
        // The page shows the first mode key: the EDID's must be the only one.
        reg.DeleteKey(monitor + regpath::kMonitorModes);
        reg.OpenKey(monitor + regpath::kMonitorModes + '\\' + maxRes, true);
        reg.WriteString("Mode1", mode1);
        wrote = true;
    });
    return wrote;
}

std::optional<std::uint32_t> parseDisplayNumber(const QString& text) {
    // At most ten characters, so the running value fits in 64 bits before the range check.
    if (text.isEmpty() || text.size() > 10) return std::nullopt;
    std::uint64_t value = 0;
    for (QChar c : text) {
        if (c < u'0' || c > u'9') return std::nullopt;
        value = value * 10 + (c.unicode() - u'0');
    }
    // Zero and anything above 4294967295 are rejected, as is any sign, space or other non-digit:
    // "0" and "4294967296" both give nothing.
    if (value == 0 || value > 0xFFFFFFFFu) return std::nullopt;
    return static_cast<std::uint32_t>(value);
}

std::optional<std::pair<std::uint32_t, std::uint32_t>> parseResolutionKey(const QString& text) {
    // Splits at the first comma: "1024,768" gives (1024, 768), while "1024,768,1" fails because
    // its height text "768,1" holds a comma.
    const qsizetype comma = text.indexOf(u',');
    if (comma < 0) return std::nullopt;
    const auto width = parseDisplayNumber(text.left(comma));
    const auto height = parseDisplayNumber(text.mid(comma + 1));
    if (!width || !height) return std::nullopt;
    return std::pair{*width, *height};
}

std::optional<StoredDisplayMode> readStoredDisplayMode(RegStore& store) {
    try {
        // The saved mode lives under HKEY_CURRENT_CONFIG, not the store's default root.
        TRegistry reg(store, HKEY_CURRENT_CONFIG);
        if (!reg.OpenKey(regpath::kDisplaySettings, false)) return std::nullopt;
        const auto size = parseResolutionKey(reg.ReadString("Resolution"));
        const auto depth = parseDisplayNumber(reg.ReadString("BitsPerPixel"));
        // Both the resolution and the depth must parse; a half-readable record gives nothing.
        if (!size || !depth) return std::nullopt;
        return StoredDisplayMode{size->first, size->second, *depth};
    } catch (const ERegistryException&) {
        // A value of the wrong kind is no usable mode.
        return std::nullopt;
    }
}

bool writeStoredDisplayMode(RegStore& store, const StoredDisplayMode& mode) {
    try {
        bool opened = false;
        // One change: both values land in one record or neither does.
        store.transaction([&] {
            TRegistry reg(store, HKEY_CURRENT_CONFIG);
            // If the settings key cannot be opened or created, nothing is written and false is
            // returned.
            opened = reg.OpenKey(regpath::kDisplaySettings, true);
            if (!opened) return;
            reg.WriteString("Resolution", QString("%1,%2").arg(mode.width).arg(mode.height));
            reg.WriteString("BitsPerPixel", QString::number(mode.depth));
        });
        return opened;
    } catch (const ERegistryException&) {
        return false;
    }
}

// Each method passes its own store_ to the matching free function.
QString RegistryModeDefaults::refreshRate(std::uint32_t depth, std::uint32_t width,
                                          std::uint32_t height) {
    return driverRefreshRate(store_, depth, width, height);
}

std::optional<MonitorRanges> RegistryModeDefaults::monitorRanges() {
    return storedMonitorRanges(store_);
}

bool RegistryModeDefaults::storeDefault(const StoredDisplayMode& mode) {
    return writeStoredDisplayMode(store_, mode);
}
