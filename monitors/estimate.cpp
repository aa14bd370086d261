// The refresh-rate limit: for the current screen height in the monitor page
// and as the hint of every mode row.
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

#include "app/form2.h"
#include "app/kelvane.h"
#include "app/tmemo.h"
#include "app/tpagecontrol.h"
#include "monitors/numbers.h"
#include "platform/display.h"

namespace {

const QString kLineBreak = QStringLiteral("\r\n");

// The bound after the first "-" of a range, or nothing when the text has no
// "-" or ends right after it.
bool upperBound(const QString& range, double& bound) {
    const qsizetype dash = range.indexOf(u'-');
    if (dash < 0 || dash + 1 == range.size()) return false;
    bound = readEstimateNumber(range.mid(dash + 1));
    return true;
}

}  // namespace

double TKelvane::EstimateMaxRefresh(int lines) const {
    // Without an upper vertical bound the cap stays just below 1000.
    double cap = 999;
    upperBound(V_freq->text(), cap);

    double hmax = 0;
    if (!upperBound(H_freq->text(), hmax)) return 0;
    if (hmax > 1000) hmax = 1000;
    if (hmax <= 0) return 0;

    // The visible lines at the highest line rate, plus a fixed time per frame
    // for the vertical retrace.
    double limit = 1.0 / (lines / (hmax * 1000.0) + 0.00053);
    if (limit > cap) limit = cap;
    return limit;
}

void TKelvane::H_freqChange() {
    const int lines = svc.display.GetSystemMetrics(SM_CYSCREEN);
    MaxHz->setText(QStringLiteral("Max refreshrate: ") + limitText(EstimateMaxRefresh(lines)));
}

void TKelvane::Update_Maxrefreshrates() {
    for (int i = 0; i < 20; ++i) {
        const QString key = Form2->resolutions->Line(i);
        const qsizetype comma = key.indexOf(u',');
        int lines = 0;
        if (comma < 0 || !readWholeNumber(key.mid(comma + 1), lines)) lines = 0;
        RateCombos[i]->setToolTip(QStringLiteral("Maximum refreshrate at") + kLineBreak +
                                  ModeChecks[i]->text() + QStringLiteral(": ") +
                                  limitText(EstimateMaxRefresh(lines)));
    }
}

void TKelvane::PageControl1Change() {
    // Only the driver page shows the hints; the others leave them as they are.
    if (PageControl1->activePageIndex() == 0) Update_Maxrefreshrates();
}
