/*
 * Finds the display drivers under the registry's display class and keeps their paths,
 * descriptions, dates and file names in lists aligned by index, then reads and writes one driver's
 * refresh rates for the mode rows. A load fills hz with one text per row and turns each into an
 * index of the refresh choices, adding a value not offered yet; a save turns the shown rows back
 * into hz and writes it for each selected depth in one store transaction. The presets build a grid
 * from fixed rows or the options file without touching the registry. The index arguments pick
 * lines of the lists discover fills.
 */
#include "drivers/rate_table.h"

#include "platform/mode_grid.h"
#include "platform/profile.h"
#include "platform/registry.h"
#include "platform/registry_paths.h"

namespace {

// Marks a row without a mode key in hz; save deletes that row's keys rather than writing it.
const QString kNoEntry = QStringLiteral("*");

QString defaultKey(const QString& driverPath) {
    return driverPath + QLatin1String(regpath::kDriverDefault);
}

}  // namespace

DriverRateTable::DriverRateTable(RegStore& store) : resolutions(gridResolutions()), store_(store) {}

QString DriverRateTable::modeKey(const QString& driverPath, int depth, int row) const {
    return driverPath + QLatin1String(regpath::kDriverModes) + QLatin1Char('\\') +
           QString::number(depth) + QLatin1Char('\\') + resolutions.line(row);
}

bool DriverRateTable::discover(const std::function<void()>& tooMany) {
    descriptions.clear();
    paths.clear();
    names.clear();
    dates.clear();

    for (int d = 0; d <= 9; ++d) {
        const QString path = QLatin1String(regpath::kDisplayClass) +
                             QLatin1String(regpath::kEntryPrefix) + QString::number(d);
        TRegistry reg(store_);
        // A missing key adds no line, so line i is the i-th driver found, not key i.
        if (!reg.OpenKey(path, false)) continue;
        // Only ten candidate keys are looked at; the last one is still used.
        if (d == 9 && tooMany) tooMany();

        paths.add(path);
        dates.add(reg.ReadString(QStringLiteral("driverdate")));
        descriptions.add(reg.ReadString(QStringLiteral("driverdesc")));
        reg.CloseKey();

        if (reg.OpenKey(defaultKey(path), false)) {
            names.add(reg.ReadString(QStringLiteral("drv")));
            reg.CloseKey();
        } else {
            names.add(QString());
        }
    }
    return paths.count() > 0;
}

GridChoice DriverRateTable::loadRates(int index, const ColourDepths& depths) {
    hz.clear();
    const QString path = paths.line(index);
    // Only one depth is read, while save writes every selected depth.
    const int depth = depths.toRead();
    for (int i = 0; i < kModeRows; ++i) {
        TRegistry reg(store_);
        if (reg.OpenKey(modeKey(path, depth, i), false)) {
            QString v = reg.ReadString(QStringLiteral("Refreshrate"));
            // A mode key without a rate uses the driver's default.
            if (v.isEmpty()) v = QStringLiteral("0");
            hz.add(v);
            reg.CloseKey();
        } else {
            hz.add(kNoEntry);
        }
    }

    GridChoice grid;
    for (int i = 0; i < kModeRows; ++i) {
        const QString v = hz.line(i);
        const int found = choices.values.indexOf(v);
        grid.checks[i] = true;
        if (found < 0 && v == kNoEntry) {
            grid.checks[i] = false;
            grid.choices[i] = 0;
        } else if (found < 0) {
            // A rate of the driver's own becomes a choice for every row.
            choices.add(v);
            // For example, a row reading "90" with ten choices offered adds "90 Hz *" and gets
            // index 10; a later row reading "90" then finds it there.
            grid.choices[i] = choices.values.count() - 1;
        } else {
            grid.choices[i] = found;
        }
    }
    return grid;
}

void DriverRateTable::loadBootFlags(int index, const std::function<void(BootFlag, bool)>& show) {
    TRegistry reg(store_);
    if (!reg.OpenKey(defaultKey(paths.line(index)), false)) return;
    // A flag counts as set only for the exact text "1"; an empty or other value shows it unset.
    show(BootFlag::Ddc, reg.ReadString(QStringLiteral("ddc")) == QLatin1String("1"));
    show(BootFlag::ResumeReset,
         reg.ReadString(QStringLiteral("resumereset")) == QLatin1String("1"));
    reg.CloseKey();
}

bool DriverRateTable::isStandardVga(int index) const {
    return names.line(index) == QLatin1String("vga.drv");
}

DriverRateTable::SaveResult DriverRateTable::save(int index, const ColourDepths& depths,
                                                  const GridShown& rows, bool ddc,
                                                  bool resumeReset) {
    // For example, a checked row showing "85 Hz" gives "85", and an unchecked one gives "*", so
    // its keys are deleted below.
    hz.clear();
    // A row with no selection shows the empty text, which stands for no value.
    for (const GridRowShown& row : rows)
        hz.add(row.checked ? choices.valueOfLabel(row.label) : kNoEntry);

    const QString path = paths.line(index);
    // Without a driver every mode key would land directly under the root key.
    if (path.isEmpty()) return SaveResult::NoDriver;

    // The rates and the flags reach the registry together or not at all.
    store_.transaction([&] {
        for (int i = 0; i < kModeRows; ++i) {
            const QString v = hz.line(i);
            TRegistry reg(store_);
            for (int depth : ColourDepths::kAll) {
                if (!depths.has(depth)) continue;
                if (v == kNoEntry) {
                    reg.DeleteKey(modeKey(path, depth, i));
                } else {
                    // The open is not checked: a key that cannot be made fails the write.
                    reg.OpenKey(modeKey(path, depth, i), true);
                    reg.WriteString(QStringLiteral("RefreshRate"), v);
                }
            }
        }

        TRegistry reg(store_);
        // The boot flags are written only where the default subkey exists; it is not created.
        if (reg.OpenKey(defaultKey(path), false)) {
            reg.WriteString(QStringLiteral("ddc"), ddc ? QStringLiteral("1") : QStringLiteral("0"));
            reg.WriteString(QStringLiteral("resumereset"),
                            resumeReset ? QStringLiteral("1") : QStringLiteral("0"));
            reg.CloseKey();
        }
    });
    return SaveResult::Saved;
}

GridChoice DriverRateTable::preset85() const {
    GridChoice grid;
    const int hz85 = choices.labels.indexOf(QStringLiteral("85 Hz"));
    // Rows are counted from 1, so row 6 sets index 5.
    for (int row : {6, 8, 11, 12, 14}) {
        grid.choices[row - 1] = hz85;
        grid.checks[row - 1] = true;
    }
    return grid;
}

GridChoice DriverRateTable::presetFromOptions(const QString& iniPath) const {
    GridChoice grid;
    const TIniFile ini(iniPath);
    for (int i = 0; i < kModeRows; ++i) {
        // The fallback "*" matches no label, so a resolution missing from the file leaves its row
        // unchecked at index 0.
        const QString label =
            ini.ReadString(QStringLiteral("Frequencies"), resolutions.line(i), QStringLiteral("*"));
        const int found = choices.labels.indexOf(label);
        if (found >= 0) {
            grid.choices[i] = found;
            grid.checks[i] = true;
        }
    }
    return grid;
}

bool DriverRateTable::addCustomRate(const QString& typed) {
    if (!RefreshChoices::isCustomRate(typed)) return false;
    // Kept as typed: the driver gets the same text the user entered.
    choices.add(typed);
    return true;
}
