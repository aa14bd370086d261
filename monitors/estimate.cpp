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
#include "monitors/monitor_mode.h"
#include "monitors/numbers.h"
#include "platform/display.h"
#include "platform/refresh_estimate.h"

namespace {

const QString kLineBreak = QStringLiteral("\r\n");

}  // namespace

double TKelvane::EstimateMaxRefresh(int lines) const {
    return MonitorMode{H_freq->text(), V_freq->text(), {}}.maxRefresh(lines);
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
