// The monitor page: finding the monitors, showing one and saving it back.
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QVariant>
#include <algorithm>

#include "app/form2.h"
#include "app/kelvane.h"
#include "app/tmemo.h"
#include "monitors/monitor_mode.h"
#include "platform/registry.h"
#include "platform/registry_paths.h"

namespace {

const QString kMonitorKey =
    QLatin1String(regpath::kMonitorClass) + QLatin1String(regpath::kEntryPrefix);

QString modeKey(const QString& monitor, const QString& mode) {
    return monitor + QLatin1String(regpath::kMonitorModes) + QLatin1Char('\\') + mode;
}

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

}  // namespace

void TKelvane::initiera_monitors() {
    monitors->clear();
    Form2->MonPath->Clear();
    TRegistry reg(svc.registry);
    for (char digit = '0'; digit <= '9'; ++digit) {
        const QString path = kMonitorKey + QChar(digit);
        if (!reg.OpenKey(path, false)) continue;
        Form2->MonPath->Add(path);
        monitors->addItem(reg.ReadString(QStringLiteral("driverdesc")));
        reg.CloseKey();
    }
    // Filling the list selects nothing.
    monitors->setCurrentIndex(-1);
}

void TKelvane::monitorsChange() {
    ShowScreenFacts();
    monitors->setToolTip(monitors->currentText());
    for (QLineEdit* edit : {max_res, H_freq, V_freq, HV_sync}) showText(edit, QString());

    const QString path = Form2->MonPath->Line(monitors->currentIndex());
    // No monitor chosen: an empty path would open the root of the hive.
    if (path.isEmpty()) {
        energy->setChecked(false);
        return;
    }
    TRegistry reg(svc.registry);
    if (!reg.OpenKey(path, false)) return;
    showText(max_res, reg.ReadString(QStringLiteral("maxresolution")));
    energy->setChecked(reg.ReadString(QStringLiteral("dpms")) == QStringLiteral("1"));
    reg.CloseKey();

    if (reg.OpenKey(path + QLatin1String(regpath::kMonitorModes), false)) {
        const QStringList names = reg.GetKeyNames();
        Form2->temp->SetLines(names);
        Form2->monsave->setText(names.isEmpty() ? QString() : names.first());
        reg.CloseKey();
    }

    // Mode values live only under a named subkey of the modes key.
    const QString mode = Form2->monsave->text();
    if (mode.isEmpty() || !reg.OpenKey(modeKey(path, mode), false)) return;
    const QStringList fields = MonitorMode::fields(reg.ReadString(QStringLiteral("mode1")));
    Form2->temp->SetLines(fields);
    const MonitorMode shown = MonitorMode::fromFields(fields);
    showText(H_freq, shown.hRange);
    showText(V_freq, shown.vRange);
    if (!shown.sync.isEmpty()) showText(HV_sync, shown.sync);
    reg.CloseKey();
}

void TKelvane::GetMonitorClick() {
    const int chosen = monitors->currentIndex();
    initiera_monitors();
    monitors->setCurrentIndex(chosen < monitors->count() ? chosen : -1);
    monitorsChange();
}

void TKelvane::SaveMonitorClick() {
    const QString path = Form2->MonPath->Line(monitors->currentIndex());
    // No monitor chosen: an empty path would name the root of the hive.
    if (path.isEmpty()) return;
    // All of the monitor's values reach the registry together or not at all.
    svc.registry.transaction([&] {
        TRegistry reg(svc.registry);
        if (!reg.OpenKey(path, false)) return;
        if (!max_res->text().isEmpty())
            reg.WriteString(QStringLiteral("maxresolution"), max_res->text());
        reg.WriteString(QStringLiteral("dpms"),
                        energy->isChecked() ? QStringLiteral("1") : QStringLiteral("0"));
        reg.CloseKey();

        // Without a mode subkey name the path would end at the modes key itself.
        const QString mode = Form2->monsave->text();
        if (mode.isEmpty() || !reg.OpenKey(modeKey(path, mode), false)) return;
        reg.WriteString(QStringLiteral("mode1"),
                        MonitorMode{H_freq->text(), V_freq->text(), HV_sync->text()}.mode1());
        reg.CloseKey();
    });
}
