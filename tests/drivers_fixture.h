#pragma once
// Hand-written display class entries for the driver tests, as REGEDIT4 text.
#include <QString>
#include <QStringList>

namespace drv {

// Key path of display driver n, as the store's sections spell it.
inline QString driverKey(int n) {
    return QStringLiteral("\\System\\CurrentControlSet\\Services\\Class\\Display\\000") +
           QString::number(n);
}

inline QString modeKey(int driver, int depth, const QString& res) {
    return driverKey(driver) + "\\MODES\\" + QString::number(depth) + "\\" + res;
}

// One REGEDIT4 section; each value line is given as the file holds it.
inline QString section(const QString& key, const QStringList& valueLines = {}) {
    QString s = "[HKEY_LOCAL_MACHINE" + key + "]\r\n";
    for (const QString& v : valueLines) s += v + "\r\n";
    return s + "\r\n";
}

inline QString text(const QString& name, const QString& value) {
    return '"' + name + "\"=\"" + value + '"';
}

// A driver key with its description, date and (unless drv is null) a default key.
inline QString driver(int n, const QString& desc, const QString& date, const QString& drv,
                      const QString& ddc = "0", const QString& resume = "0") {
    QString s = section(driverKey(n), {text("DriverDesc", desc), text("DriverDate", date)});
    if (!drv.isNull())
        s += section(driverKey(n) + "\\default",
                     {text("drv", drv), text("ddc", ddc), text("resumereset", resume)});
    return s;
}

inline QString mode(int driver, int depth, const QString& res, const QString& rate) {
    return section(modeKey(driver, depth, res), {text("RefreshRate", rate)});
}

}  // namespace drv
