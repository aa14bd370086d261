// Finds the display drivers of the display class and lists them.
#include <QComboBox>

#include "app/form2.h"
#include "app/kelvane.h"
#include "app/tmemo.h"
#include "platform/registry.h"
#include "platform/registry_paths.h"
#include "ui/dialogs.h"

void TKelvane::initiera_gfx() {
    drivers->clear();
    Form2->DrvPath->Clear();
    Form2->DrvName->Clear();
    Form2->DrvDate->Clear();

    for (int d = 0; d <= 9; ++d) {
        const QString path = QLatin1String(regpath::kDisplayClass) +
                             QLatin1String(regpath::kEntryPrefix) + QString::number(d);
        TRegistry reg(svc.registry);
        if (!reg.OpenKey(path, false)) continue;
        // Only ten candidate keys are looked at; the last one is still used.
        if (d == 9) svc.dialogs.message(this, QStringLiteral("Warning! Too many drivers found."));

        Form2->DrvPath->Add(path);
        Form2->DrvDate->Add(reg.ReadString(QStringLiteral("driverdate")));
        drivers->addItem(reg.ReadString(QStringLiteral("driverdesc")));
        // Adding an item must not select it: the caller chooses the driver.
        drivers->setCurrentIndex(-1);
        reg.CloseKey();

        if (reg.OpenKey(path + QLatin1String(regpath::kDriverDefault), false)) {
            Form2->DrvName->Add(reg.ReadString(QStringLiteral("drv")));
            reg.CloseKey();
        } else {
            Form2->DrvName->Add(QString());
        }
    }

    if (Form2->DrvPath->Count() == 0)
        svc.dialogs.message(this, QStringLiteral("No Drivers found! This program") +
                                      QStringLiteral("\r\n") +
                                      QStringLiteral("does not work on Windows NT!"));
}
