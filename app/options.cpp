// The options file: read once at start-up, written at every close of the
// main window, each time in one go.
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
    TKelvane& k = Kelvane;

    // A box whose state changes runs its click handler, so the depth rule
    // sees every assignment in this order.
    k.d8->setChecked(ini.ReadBool(kDepths, QStringLiteral("8-bit"), true));
    k.d16->setChecked(ini.ReadBool(kDepths, QStringLiteral("16-bit"), true));
    k.d24->setChecked(ini.ReadBool(kDepths, QStringLiteral("24-bit"), false));
    k.d32->setChecked(ini.ReadBool(kDepths, QStringLiteral("32-bit"), true));

    k.Instantswitch->setChecked(ini.ReadBool(kSwitches, QStringLiteral("Instant switch"), false));
    k.ConfirmChange->setChecked(ini.ReadBool(kSwitches, QStringLiteral("Confirm change"), true));
    k.setdefault->setChecked(ini.ReadBool(kSwitches, QStringLiteral("Set as default"), false));

    // Selecting from code raises no change event: load explicitly, every time.
    selectSaved(k.drivers, ini.ReadInteger(kOptions, QStringLiteral("Selected driver"), 0));
    k.driversChange();
    selectSaved(k.monitors, ini.ReadInteger(kOptions, QStringLiteral("Selected monitor"), 0));
    k.monitorsChange();

    int tab = ini.ReadInteger(kOptions, QStringLiteral("Selected tab"), 0);
    if (tab < 0 || tab > 3) tab = 0;
    k.setPageFromCode(tab);
}

void TForm2::WriteIni() {
    // All ten entries reach the file in one replacement, so a failure leaves
    // the file exactly as it was.
    TMemIniFile ini(svc.iniPath());
    const TKelvane& k = Kelvane;
    ini.WriteBool(kDepths, QStringLiteral("8-bit"), k.d8->isChecked());
    ini.WriteBool(kDepths, QStringLiteral("16-bit"), k.d16->isChecked());
    ini.WriteBool(kDepths, QStringLiteral("24-bit"), k.d24->isChecked());
    ini.WriteBool(kDepths, QStringLiteral("32-bit"), k.d32->isChecked());
    ini.WriteBool(kSwitches, QStringLiteral("Instant switch"), k.Instantswitch->isChecked());
    ini.WriteBool(kSwitches, QStringLiteral("Confirm change"), k.ConfirmChange->isChecked());
    ini.WriteBool(kSwitches, QStringLiteral("Set as default"), k.setdefault->isChecked());
    ini.WriteInteger(kOptions, QStringLiteral("Selected driver"), k.drivers->currentIndex());
    ini.WriteInteger(kOptions, QStringLiteral("Selected monitor"), k.monitors->currentIndex());
    ini.WriteInteger(kOptions, QStringLiteral("Selected tab"), k.PageControl1->activePageIndex());
    ini.UpdateFile();
}
