// The 20 mode rows and loading one driver's refresh rates into them.
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>

#include "app/form2.h"
#include "app/kelvane.h"
#include "app/tmemo.h"
#include "platform/registry.h"
#include "platform/registry_paths.h"

void TKelvane::SetEnabled() {
    for (int i = 0; i < 20; ++i) RateCombos[i]->setEnabled(ModeChecks[i]->isChecked());
}

void TKelvane::setHz(const std::array<int, 20>& choices) {
    const QStringList& labels = Form2->Memo1->Lines();
    for (int i = 0; i < 20; ++i) {
        QComboBox* row = RateCombos[i];
        row->clear();
        row->addItems(labels);
        const int choice = choices[i];
        row->setCurrentIndex(choice >= 0 && choice < row->count() ? choice : -1);
    }
}

void TKelvane::selectedHz(const std::array<bool, 20>& checks) {
    // A row box that changes state runs SetEnabled through its click handler.
    for (int i = 0; i < 20; ++i) ModeChecks[i]->setChecked(checks[i]);
}

namespace {

// The one depth a load reads: 16 wins over 32, 32 over 8, and 24 is left.
int depthToRead(const TKelvane& k) {
    if (k.d16->isChecked()) return 16;
    if (k.d32->isChecked()) return 32;
    if (k.d8->isChecked()) return 8;
    return 24;
}

}  // namespace

void TKelvane::driversChange() {
    const int idx = drivers->currentIndex();
    DrvDate->setText(Form2->DrvDate->Line(idx));
    DrvName->setText(Form2->DrvName->Line(idx));
    drivers->setToolTip(drivers->currentText());

    Form2->Hz->Clear();
    const QString path = Form2->DrvPath->Line(idx);
    const QString prefix = path + QLatin1String(regpath::kDriverModes) + QLatin1Char('\\') +
                           QString::number(depthToRead(*this)) + QLatin1Char('\\');

    for (int i = 0; i < 20; ++i) {
        TRegistry reg(svc.registry);
        if (reg.OpenKey(prefix + Form2->resolutions->Line(i), false)) {
            QString v = reg.ReadString(QStringLiteral("Refreshrate"));
            // A mode key without a rate uses the driver's default.
            if (v.isEmpty()) v = QStringLiteral("0");
            Form2->Hz->Add(v);
            reg.CloseKey();
        } else {
            Form2->Hz->Add(QStringLiteral("*"));
        }
    }

    std::array<int, 20> choices{};
    std::array<bool, 20> checks{};
    for (int i = 0; i < 20; ++i) {
        const QString v = Form2->Hz->Line(i);
        const int found = Form2->Memo2->IndexOf(v);
        checks[i] = true;
        if (found < 0 && v == QLatin1String("*")) {
            checks[i] = false;
            choices[i] = 0;
        } else if (found < 0) {
            // A rate of the driver's own becomes a choice for every row.
            Form2->Memo2->Add(v);
            Form2->Memo1->Add(v + QStringLiteral(" Hz *"));
            choices[i] = Form2->Memo2->Count() - 1;
        } else {
            choices[i] = found;
        }
    }
    setHz(choices);
    selectedHz(checks);

    TRegistry reg(svc.registry);
    if (reg.OpenKey(path + QLatin1String(regpath::kDriverDefault), false)) {
        DDC->setChecked(reg.ReadString(QStringLiteral("ddc")) == QLatin1String("1"));
        resume->setChecked(reg.ReadString(QStringLiteral("resumereset")) == QLatin1String("1"));
        reg.CloseKey();
    }

    SetEnabled();
}
