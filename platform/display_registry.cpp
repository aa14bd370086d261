#include "platform/display_registry.h"

#include <QStringList>

#include "platform/registry.h"

namespace {

const char* const kDriverKeyPrefix = "\\System\\CurrentControlSet\\Services\\Class\\display\\000";
const char* const kMonitorKeyPrefix = "\\System\\CurrentControlSet\\Services\\Class\\Monitor\\000";

QString firstKey(TRegistry& reg, const char* prefix) {
    for (char digit = '0'; digit <= '9'; ++digit) {
        const QString path = prefix + QString(QChar(digit));
        if (reg.OpenKey(path, false)) return path;
    }
    return {};
}

}  // namespace

QString firstDisplayDriverKey(RegStore& store) {
    try {
        TRegistry reg(store);
        return firstKey(reg, kDriverKeyPrefix);
    } catch (const ERegistryException&) {
        return {};
    }
}

QString driverRefreshRate(RegStore& store, DWORD depth, DWORD width, DWORD height) {
    try {
        TRegistry reg(store);
        const QString driver = firstKey(reg, kDriverKeyPrefix);
        if (driver.isEmpty()) return {};
        const QString key =
            QString("%1\\MODES\\%2\\%3,%4").arg(driver).arg(depth).arg(width).arg(height);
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
        const QString monitor = firstKey(reg, kMonitorKeyPrefix);
        if (monitor.isEmpty() || !reg.OpenKey(monitor + "\\modes", false)) return std::nullopt;
        const QStringList modes = reg.GetKeyNames();
        if (modes.isEmpty() || !reg.OpenKey(monitor + "\\modes\\" + modes.first(), false))
            return std::nullopt;
        return parseMonitorRanges(reg.ReadString(QStringLiteral("mode1")));
    } catch (const ERegistryException&) {
        return std::nullopt;
    }
}
