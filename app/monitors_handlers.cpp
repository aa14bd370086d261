// The monitor page's handlers and the refresh-limit hints: each hands its
// event to the monitor table or the mode entry and shows the result.
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QVariant>
#include <algorithm>

#include "app/kelvane.h"
#include "app/tpagecontrol.h"
#include "monitors/limit_text.h"
#include "monitors/monitor_table.h"
#include "platform/display.h"

namespace {

const QString kLineBreak = QStringLiteral("\r\n");

// Shows a registry text in a monitor edit. The edits' length limits are for
// typing only: a longer stored text is shown whole (and so saved back whole),
// and typing may then not make it longer still.
void showText(QLineEdit* edit, const QString& text) {
    QVariant design = edit->property("typingLimit");
    if (!design.isValid()) {
        design = edit->maxLength();
        edit->setProperty("typingLimit", design);
    }
    const int limit = std::max<int>(design.toInt(), static_cast<int>(text.size()));
    // Raise the limit before the text and lower it after, so that nothing is cut.
    if (limit >= edit->maxLength()) {
        edit->setMaxLength(limit);
        edit->setText(text);
    } else {
        edit->setText(text);
        edit->setMaxLength(limit);
    }
}

class PageView : public MonitorEntryView {
  public:
    explicit PageView(TKelvane& k) : k_(k) {}
    void showMaxResolution(const QString& text) override { showText(k_.max_res, text); }
    void showEnergy(bool dpms) override { k_.energy->setChecked(dpms); }
    void showMode(const MonitorMode& mode) override {
        showText(k_.H_freq, mode.hRange);
        showText(k_.V_freq, mode.vRange);
        if (!mode.sync.isEmpty()) showText(k_.HV_sync, mode.sync);
    }

  private:
    TKelvane& k_;
};

}  // namespace

void TKelvane::initiera_monitors() {
    const auto showMonitors = [this] {
        monitors->clear();
        monitors->addItems(monitorTable.names.lines());
        // Filling the list selects nothing.
        monitors->setCurrentIndex(-1);
    };
    try {
        monitorTable.discover();
    } catch (...) {
        showMonitors();
        throw;
    }
    showMonitors();
}

void TKelvane::monitorsChange() {
    ShowScreenFacts();
    monitors->setToolTip(monitors->currentText());
    for (QLineEdit* edit : {max_res, H_freq, V_freq, HV_sync}) showText(edit, QString());
    PageView view(*this);
    monitorTable.load(monitors->currentIndex(), view);
}

void TKelvane::GetMonitorClick() {
    const int chosen = monitors->currentIndex();
    initiera_monitors();
    monitors->setCurrentIndex(chosen < monitors->count() ? chosen : -1);
    monitorsChange();
}

void TKelvane::SaveMonitorClick() {
    monitorTable.save(
        monitors->currentIndex(),
        {max_res->text(), energy->isChecked(), {H_freq->text(), V_freq->text(), HV_sync->text()}});
}

double TKelvane::EstimateMaxRefresh(int lines) const {
    return MonitorMode{H_freq->text(), V_freq->text(), {}}.maxRefresh(lines);
}

void TKelvane::H_freqChange() {
    const int lines = svc.display.GetSystemMetrics(SM_CYSCREEN);
    MaxHz->setText(QStringLiteral("Max refreshrate: ") + limitText(EstimateMaxRefresh(lines)));
}

void TKelvane::Update_Maxrefreshrates() {
    for (int i = 0; i < kModeRows; ++i) {
        const int lines = visibleLines(driverTable.resolutions.line(i));
        RateCombos[i]->setToolTip(QStringLiteral("Maximum refreshrate at") + kLineBreak +
                                  ModeChecks[i]->text() + QStringLiteral(": ") +
                                  limitText(EstimateMaxRefresh(lines)));
    }
}

void TKelvane::PageControl1Change() {
    // Only the driver page shows the hints; the others leave them as they are.
    if (PageControl1->activePageIndex() == 0) Update_Maxrefreshrates();
}
