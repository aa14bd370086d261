// Writes the grid back into the selected driver's mode keys.
#include <QCheckBox>
#include <QComboBox>

#include "app/form2.h"
#include "app/kelvane.h"
#include "app/tmemo.h"
#include "platform/registry.h"
#include "platform/registry_paths.h"
#include "ui/dialogs.h"

void TKelvane::SaveGfxSettingsClick() {
    const int idx = drivers->currentIndex();

    if (Form2->DrvName->Line(idx) == QLatin1String("vga.drv") &&
        !svc.dialogs.warningYesNo(
            this, QStringLiteral("Messing with the standard VGA-driver is not recommended!") +
                      QStringLiteral("\r\n") + QStringLiteral("Save anyway?")))
        return;

    TMemo* hz = Form2->Hz;
    hz->Clear();
    for (int i = 0; i < 20; ++i) {
        if (ModeChecks[i]->isChecked())
            hz->Add(Form2->Memo2->Line(Form2->Memo1->IndexOf(RateCombos[i]->currentText())));
        else
            hz->Add(QStringLiteral("*"));
    }

    const QString path = Form2->DrvPath->Line(idx);
    // Without a driver every mode key would land directly under the root key.
    if (path.isEmpty()) {
        svc.dialogs.message(this, QStringLiteral("No driver selected. Nothing was saved."));
        return;
    }

    // The rates and the flags reach the registry together or not at all.
    svc.registry.transaction([&] {
        const std::pair<int, QCheckBox*> depths[] = {{8, d8}, {16, d16}, {24, d24}, {32, d32}};
        for (int i = 0; i < 20; ++i) {
            const QString res = Form2->resolutions->Line(i);
            const QString v = hz->Line(i);
            TRegistry reg(svc.registry);
            for (const auto& [depth, box] : depths) {
                if (!box->isChecked()) continue;
                const QString key = path + QLatin1String(regpath::kDriverModes) +
                                    QLatin1Char('\\') + QString::number(depth) + QLatin1Char('\\') +
                                    res;
                if (v == QLatin1String("*")) {
                    reg.DeleteKey(key);
                } else {
                    // The open is not checked: a key that cannot be made fails the write.
                    reg.OpenKey(key, true);
                    reg.WriteString(QStringLiteral("RefreshRate"), v);
                }
            }
        }

        TRegistry reg(svc.registry);
        if (reg.OpenKey(path + QLatin1String(regpath::kDriverDefault), false)) {
            reg.WriteString(QStringLiteral("ddc"),
                            DDC->isChecked() ? QStringLiteral("1") : QStringLiteral("0"));
            reg.WriteString(QStringLiteral("resumereset"),
                            resume->isChecked() ? QStringLiteral("1") : QStringLiteral("0"));
            reg.CloseKey();
        }
    });

    GetResolutions();
}
