// At least one colour depth stays checked: unchecking the last one checks the
// next depth of the cycle 8, 16, 24, 32.
#include <QCheckBox>

#include "app/kelvane.h"

bool NoDepthChecked(const TKelvane& k) {
    return !k.d8->isChecked() && !k.d16->isChecked() && !k.d24->isChecked() && !k.d32->isChecked();
}

void TKelvane::d8Click() {
    if (NoDepthChecked(*this)) d16->setChecked(true);
}

void TKelvane::d16Click() {
    if (NoDepthChecked(*this)) d24->setChecked(true);
}

void TKelvane::d24Click() {
    if (NoDepthChecked(*this)) d32->setChecked(true);
}

void TKelvane::d32Click() {
    if (NoDepthChecked(*this)) d8->setChecked(true);
}
