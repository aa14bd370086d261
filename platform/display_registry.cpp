#include "platform/display_registry.h"

#include <QStringList>

#include "platform/registry.h"
#include "platform/registry_paths.h"

namespace {

// The first entry of a class: its key ends in "\000" and the lowest digit.
QString firstKey(TRegistry& reg, const char* cls) {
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

QString driverRefreshRate(RegStore& store, DWORD depth, DWORD width, DWORD height) {
    try {
        TRegistry reg(store);
        const QString driver = firstKey(reg, regpath::kDisplayClass);
        if (driver.isEmpty()) return {};
        const QString key = QString("%1%2\\%3\\%4,%5")
                                .arg(driver, QLatin1String(regpath::kDriverModes))
                                .arg(depth)
                                .arg(width)
                                .arg(height);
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
        const QStringList modes = reg.GetKeyNames();
        if (modes.isEmpty() ||
            !reg.OpenKey(monitor + regpath::kMonitorModes + '\\' + modes.first(), false))
            return std::nullopt;
        return parseMonitorRanges(reg.ReadString(QStringLiteral("mode1")));
    } catch (const ERegistryException&) {
        return std::nullopt;
    }
}
