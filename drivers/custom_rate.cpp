// A refresh rate of the user's own, offered in every row from now on.
#include <QComboBox>

#include "app/form2.h"
#include "app/kelvane.h"
#include "app/tmemo.h"
#include "drivers/rate_number.h"
#include "ui/dialogs.h"

void TKelvane::AddHzClick() {
    QString text;
    if (!svc.dialogs.input(this, QStringLiteral("Enter new frequency"),
                           QStringLiteral("Type in the frequency"), text))
        return;
    std::int32_t rate = 0;
    if (!readRateNumber(text, rate) || rate < 1) return;

    // Kept as typed: the driver gets the same text the user entered.
    Form2->Memo2->Add(text);
    Form2->Memo1->Add(text + QStringLiteral(" Hz *"));

    std::array<int, 20> choices{};
    for (int i = 0; i < 20; ++i) choices[i] = RateCombos[i]->currentIndex();
    setHz(choices);
}
