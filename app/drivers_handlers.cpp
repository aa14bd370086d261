// The driver page's handlers: each hands its event to the driver rate table
// and shows the result in the page's controls.
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>

#include "app/kelvane.h"
#include "drivers/rate_table.h"
#include "ui/dialogs.h"

namespace {

ColourDepths depthsOf(const TKelvane& k) {
    return {k.d8->isChecked(), k.d16->isChecked(), k.d24->isChecked(), k.d32->isChecked()};
}

QCheckBox* depthBox(TKelvane& k, int depth) {
    switch (depth) {
        case 8:
            return k.d8;
        case 16:
            return k.d16;
        case 24:
            return k.d24;
        default:
            return k.d32;
    }
}

// Unchecking the last checked depth moves the check on; checking that box
// runs its own handler, which then finds a depth checked.
void keepOneDepth(TKelvane& k, int unchecked) {
    if (NoDepthChecked(k)) depthBox(k, ColourDepths::nextInCycle(unchecked))->setChecked(true);
}

}  // namespace

bool NoDepthChecked(const TKelvane& k) {
    return depthsOf(k).none();
}

void TKelvane::d8Click() {
    keepOneDepth(*this, 8);
}

void TKelvane::d16Click() {
    keepOneDepth(*this, 16);
}

void TKelvane::d24Click() {
    keepOneDepth(*this, 24);
}

void TKelvane::d32Click() {
    keepOneDepth(*this, 32);
}

void TKelvane::initiera_gfx() {
    const auto showDrivers = [this] {
        drivers->clear();
        drivers->addItems(driverTable.descriptions.lines());
        // Filling the list must not select a driver: the caller chooses.
        drivers->setCurrentIndex(-1);
    };
    bool found = false;
    try {
        found = driverTable.discover([&] {
            showDrivers();
            svc.dialogs.message(this, QStringLiteral("Warning! Too many drivers found."));
        });
    } catch (...) {
        // What was found before the failing read stays listed.
        showDrivers();
        throw;
    }
    showDrivers();
    if (!found)
        svc.dialogs.message(this, QStringLiteral("No Drivers found! This program") +
                                      QStringLiteral("\r\n") +
                                      QStringLiteral("does not work on Windows NT!"));
}

void TKelvane::SetEnabled() {
    for (int i = 0; i < kModeRows; ++i) RateCombos[i]->setEnabled(ModeChecks[i]->isChecked());
}

void TKelvane::setHz(const std::array<int, 20>& choices) {
    const QStringList& labels = driverTable.choices.labels.lines();
    for (int i = 0; i < kModeRows; ++i) {
        QComboBox* row = RateCombos[i];
        row->clear();
        row->addItems(labels);
        const int choice = choices[i];
        row->setCurrentIndex(choice >= 0 && choice < row->count() ? choice : -1);
    }
}

void TKelvane::selectedHz(const std::array<bool, 20>& checks) {
    // A row box that changes state runs SetEnabled through its click handler.
    for (int i = 0; i < kModeRows; ++i) ModeChecks[i]->setChecked(checks[i]);
}

void TKelvane::driversChange() {
    const int idx = drivers->currentIndex();
    DrvDate->setText(driverTable.dates.line(idx));
    DrvName->setText(driverTable.names.line(idx));
    drivers->setToolTip(drivers->currentText());

    const GridChoice grid = driverTable.loadRates(idx, depthsOf(*this));
    setHz(grid.choices);
    selectedHz(grid.checks);
    driverTable.loadBootFlags(idx, [this](BootFlag flag, bool on) {
        (flag == BootFlag::Ddc ? DDC : resume)->setChecked(on);
    });
    SetEnabled();
}

void TKelvane::SaveGfxSettingsClick() {
    const int idx = drivers->currentIndex();
    if (driverTable.isStandardVga(idx) &&
        !svc.dialogs.warningYesNo(
            this, QStringLiteral("Messing with the standard VGA-driver is not recommended!") +
                      QStringLiteral("\r\n") + QStringLiteral("Save anyway?")))
        return;

    GridShown rows;
    for (int i = 0; i < kModeRows; ++i)
        rows[i] = {ModeChecks[i]->isChecked(), RateCombos[i]->currentText()};
    if (driverTable.save(idx, depthsOf(*this), rows, DDC->isChecked(), resume->isChecked()) ==
        DriverRateTable::SaveResult::NoDriver) {
        svc.dialogs.message(this, QStringLiteral("No driver selected. Nothing was saved."));
        return;
    }
    GetResolutions();
}

void TKelvane::GetGfxClick() {
    const int idx = drivers->currentIndex();
    initiera_gfx();
    // A list that shrank below the old index leaves no driver selected.
    drivers->setCurrentIndex(idx < drivers->count() ? idx : -1);
    driversChange();
    GetResolutions();
}

void TKelvane::Set_75HzClick() {
    const GridChoice grid = driverTable.preset85();
    setHz(grid.choices);
    selectedHz(grid.checks);
    SetEnabled();
}

void TKelvane::SetToIniClick() {
    const GridChoice grid = driverTable.presetFromOptions(svc.iniPath());
    setHz(grid.choices);
    selectedHz(grid.checks);
    SetEnabled();
}

void TKelvane::AddHzClick() {
    QString text;
    if (!svc.dialogs.input(this, QStringLiteral("Enter new frequency"),
                           QStringLiteral("Type in the frequency"), text))
        return;
    if (!driverTable.addCustomRate(text)) return;
    // Every row offers the new label and keeps its own selection.
    std::array<int, 20> choices{};
    for (int i = 0; i < kModeRows; ++i) choices[i] = RateCombos[i]->currentIndex();
    setHz(choices);
}
