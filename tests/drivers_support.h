#pragma once
// Small builders for the driver page tests: the display class entries of
// drivers_fixture.h and a compact view of the 20 mode rows.
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QString>
#include <QStringList>

#include "app/form2.h"
#include "app/kelvane.h"
#include "app/tmemo.h"
#include "tests/drivers_fixture.h"
#include "tests/support/harness.h"

namespace drv {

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
