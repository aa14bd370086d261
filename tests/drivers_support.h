#pragma once
// Small builders for the driver tests: hand-written display class entries
// and a compact view of the 20 mode rows.
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QString>
#include <QStringList>

#include "app/form2.h"
#include "app/kelvane.h"
#include "app/tmemo.h"
#include "tests/support/harness.h"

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

struct Row {
    bool checked;
    QString label;  // the text the row's list shows
    bool enabled;
    bool operator==(const Row&) const = default;
};

inline Row row(TKelvane& k, int n) {
    return {k.ModeChecks[n - 1]->isChecked(), k.RateCombos[n - 1]->currentText(),
            k.RateCombos[n - 1]->isEnabled()};
}

inline std::ostream& operator<<(std::ostream& os, const Row& r) {
    return os << (r.checked ? "checked " : "unchecked ") << '"' << r.label.toStdString() << '"'
              << (r.enabled ? " enabled" : " disabled");
}

// Sets the four depth boxes; checks first, so the depth rule never fires.
inline void depths(TKelvane& k, bool d8, bool d16, bool d24, bool d32) {
    QCheckBox* boxes[] = {k.d8, k.d16, k.d24, k.d32};
    const bool want[] = {d8, d16, d24, d32};
    for (int i = 0; i < 4; ++i)
        if (want[i]) boxes[i]->setChecked(true);
    for (int i = 0; i < 4; ++i)
        if (!want[i]) boxes[i]->setChecked(false);
}

// Selects a driver from code and loads it, as the options file does.
inline void load(TKelvane& k, int index) {
    k.drivers->setCurrentIndex(index);
    k.driversChange();
}

// Gives row n the label (which must be listed) and checks it.
inline void pick(TKelvane& k, int n, const QString& label, bool checked = true) {
    QComboBox* list = k.RateCombos[n - 1];
    list->setCurrentIndex(list->findText(label));
    k.ModeChecks[n - 1]->setChecked(checked);
}

}  // namespace drv
