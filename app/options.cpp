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

// Selects an item from code (no change handler runs); an index that names no
// item leaves the list with no selection.
void selectSaved(QComboBox* list, int index) {
    list->setCurrentIndex(index >= 0 && index < list->count() ? index : -1);
}

}  // namespace

void TForm2::ReadIni() {
    // One read of the file serves every entry, however large the file grows.
    const TMemIniFile ini(svc.iniPath());
    SavedOptions o;
    o.d8 = ini.ReadBool(kDepths, QStringLiteral("8-bit"), true);
    o.d16 = ini.ReadBool(kDepths, QStringLiteral("16-bit"), true);
    o.d24 = ini.ReadBool(kDepths, QStringLiteral("24-bit"), false);
    o.d32 = ini.ReadBool(kDepths, QStringLiteral("32-bit"), true);
    o.instantSwitch = ini.ReadBool(kSwitches, QStringLiteral("Instant switch"), false);
    o.confirmChange = ini.ReadBool(kSwitches, QStringLiteral("Confirm change"), true);
    o.setDefault = ini.ReadBool(kSwitches, QStringLiteral("Set as default"), false);
    o.driver = ini.ReadInteger(kOptions, QStringLiteral("Selected driver"), 0);
    o.monitor = ini.ReadInteger(kOptions, QStringLiteral("Selected monitor"), 0);
    o.tab = ini.ReadInteger(kOptions, QStringLiteral("Selected tab"), 0);
    if (o.tab < 0 || o.tab > 3) o.tab = 0;
    if (restoreOptions) restoreOptions(o);
}

void TForm2::WriteIni() {
    const SavedOptions o = currentOptions ? currentOptions() : SavedOptions{};
    // All ten entries reach the file in one replacement, so a failure leaves
    // the file exactly as it was.
    TMemIniFile ini(svc.iniPath());
    ini.WriteBool(kDepths, QStringLiteral("8-bit"), o.d8);
    ini.WriteBool(kDepths, QStringLiteral("16-bit"), o.d16);
    ini.WriteBool(kDepths, QStringLiteral("24-bit"), o.d24);
    ini.WriteBool(kDepths, QStringLiteral("32-bit"), o.d32);
    ini.WriteBool(kSwitches, QStringLiteral("Instant switch"), o.instantSwitch);
    ini.WriteBool(kSwitches, QStringLiteral("Confirm change"), o.confirmChange);
    ini.WriteBool(kSwitches, QStringLiteral("Set as default"), o.setDefault);
    ini.WriteInteger(kOptions, QStringLiteral("Selected driver"), o.driver);
    ini.WriteInteger(kOptions, QStringLiteral("Selected monitor"), o.monitor);
    ini.WriteInteger(kOptions, QStringLiteral("Selected tab"), o.tab);
    ini.UpdateFile();
}

void TKelvane::restoreOptions(const SavedOptions& o) {
    // A box whose state changes runs its click handler, so the depth rule
    // sees every assignment in this order.
    d8->setChecked(o.d8);
    d16->setChecked(o.d16);
    d24->setChecked(o.d24);
    d32->setChecked(o.d32);

    Instantswitch->setChecked(o.instantSwitch);
    ConfirmChange->setChecked(o.confirmChange);
    setdefault->setChecked(o.setDefault);

    // Selecting from code raises no change event: load explicitly, every time.
    selectSaved(drivers, o.driver);
    driversChange();
    selectSaved(monitors, o.monitor);
    monitorsChange();

    setPageFromCode(o.tab);
}

SavedOptions TKelvane::savedOptions() const {
    SavedOptions o;
    o.d8 = d8->isChecked();
    o.d16 = d16->isChecked();
    o.d24 = d24->isChecked();
    o.d32 = d32->isChecked();
    o.instantSwitch = Instantswitch->isChecked();
    o.confirmChange = ConfirmChange->isChecked();
    o.setDefault = setdefault->isChecked();
    o.driver = drivers->currentIndex();
    o.monitor = monitors->currentIndex();
    o.tab = PageControl1->activePageIndex();
    return o;
}
