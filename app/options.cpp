// The options file: read once at start-up, written at every close of the
// main window, each time in one go.
#include "app/options.h"

#include <QCheckBox>
#include <QComboBox>

#include "app/form2.h"
#include "app/kelvane.h"
#include "app/tpagecontrol.h"
#include "platform/profile.h"

namespace {

const QString kDepths = QStringLiteral("Enabled bitdepths");
const QString kSwitches = QStringLiteral("Change resolution");
const QString kOptions = QStringLiteral("Options");

// The options as the file keeps them, in the order they are restored: the
// depth rule sees the depth boxes set one by one. Defaults are those of
// SavedOptions.
struct FlagOption {
    const QString& section;
    const char* key;
    bool SavedOptions::*value;
    QCheckBox* TKelvane::*box;
};
const FlagOption kFlags[] = {
    {kDepths, "8-bit", &SavedOptions::d8, &TKelvane::d8},
    {kDepths, "16-bit", &SavedOptions::d16, &TKelvane::d16},
    {kDepths, "24-bit", &SavedOptions::d24, &TKelvane::d24},
    {kDepths, "32-bit", &SavedOptions::d32, &TKelvane::d32},
    {kSwitches, "Instant switch", &SavedOptions::instantSwitch, &TKelvane::Instantswitch},
    {kSwitches, "Confirm change", &SavedOptions::confirmChange, &TKelvane::ConfirmChange},
    {kSwitches, "Set as default", &SavedOptions::setDefault, &TKelvane::setdefault},
};

struct NumberOption {
    const char* key;  // in [Options]
    int SavedOptions::*value;
};
const NumberOption kNumbers[] = {
    {"Selected driver", &SavedOptions::driver},
    {"Selected monitor", &SavedOptions::monitor},
    {"Selected tab", &SavedOptions::tab},
};

constexpr int kPages = 4;

// Selects an item from code (no change handler runs); an index that names no
// item leaves the list with no selection.
void selectSaved(QComboBox* list, int index) {
    list->setCurrentIndex(index >= 0 && index < list->count() ? index : -1);
}

}  // namespace

void TForm2::ReadIni() {
    // One read of the file serves every entry, however large the file grows.
    const TMemIniFile ini(svc.iniPath());
    const SavedOptions defaults;
    SavedOptions o;
    for (const FlagOption& f : kFlags)
        o.*f.value = ini.ReadBool(f.section, QLatin1String(f.key), defaults.*f.value);
    for (const NumberOption& n : kNumbers)
        o.*n.value = ini.ReadInteger(kOptions, QLatin1String(n.key), defaults.*n.value);
    if (o.tab < 0 || o.tab >= kPages) o.tab = 0;
    if (restoreOptions) restoreOptions(o);
}

void TForm2::WriteIni() {
    const SavedOptions o = currentOptions ? currentOptions() : SavedOptions{};
    // All ten entries reach the file in one replacement, so a failure leaves
    // the file exactly as it was.
    TMemIniFile ini(svc.iniPath());
    for (const FlagOption& f : kFlags) ini.WriteBool(f.section, QLatin1String(f.key), o.*f.value);
    for (const NumberOption& n : kNumbers)
        ini.WriteInteger(kOptions, QLatin1String(n.key), o.*n.value);
    ini.UpdateFile();
}

void TKelvane::restoreOptions(const SavedOptions& o) {
    // A box whose state changes runs its click handler, so the depth rule
    // sees every assignment in this order.
    for (const FlagOption& f : kFlags) (this->*f.box)->setChecked(o.*f.value);

    // Selecting from code raises no change event: load explicitly, every time.
    selectSaved(drivers, o.driver);
    driversChange();
    selectSaved(monitors, o.monitor);
    monitorsChange();

    setPageFromCode(o.tab);
}

SavedOptions TKelvane::savedOptions() const {
    SavedOptions o;
    for (const FlagOption& f : kFlags) o.*f.value = (this->*f.box)->isChecked();
    o.driver = drivers->currentIndex();
    o.monitor = monitors->currentIndex();
    o.tab = PageControl1->activePageIndex();
    return o;
}
