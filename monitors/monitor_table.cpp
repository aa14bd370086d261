/*
 * Reads the monitor class keys of the registry into paired name and path lists, loads one
 * monitor's entry into a view and saves edits back. discover fills paths, and the index given to
 * load and save picks a line of it. The header says an index with no line yields an empty path,
 * which stops both early. The mode subkey name is shared state: load sets it to the first subkey
 * of the modes key, and save writes mode1 under whatever name it then holds. visibleLines turns a
 * resolution key into the line count the refresh estimate takes.
 */
#include "monitors/monitor_table.h"

#include "platform/refresh_estimate.h"
#include "platform/registry.h"
#include "platform/registry_paths.h"

namespace {

QString modeKey(const QString& monitor, const QString& mode) {
    return monitor + QLatin1String(regpath::kMonitorModes) + QLatin1Char('\\') + mode;
}

}  // namespace

MonitorTable::MonitorTable(RegStore& store) : store_(store) {}

void MonitorTable::setModeName(const QString& name) {
    // An unchanged name raises no notification, so the observer runs only on real changes.
    if (name == modeName_) return;
    modeName_ = name;
    if (modeNameObserver_) modeNameObserver_();
}

void MonitorTable::discover() {
    names.clear();
    paths.clear();
    const QString prefix =
        QLatin1String(regpath::kMonitorClass) + QLatin1String(regpath::kEntryPrefix);
    TRegistry reg(store_);
    // Keys end in a single digit, so at most ten monitors are found. A missing key such as 0003 is
    // skipped; the search goes on to the next one.
    for (char digit = '0'; digit <= '9'; ++digit) {
        const QString path = prefix + QChar(digit);
        if (!reg.OpenKey(path, false)) continue;
        paths.add(path);
        // paths and names each gain a line only for a key that opens, so line i of both describes
        // the same monitor.
        names.add(reg.ReadString(QStringLiteral("driverdesc")));
        reg.CloseKey();
    }
}

void MonitorTable::load(int index, MonitorEntryView& view) {
    const QString path = paths.line(index);
    // No monitor chosen: an empty path would open the root of the hive.
    if (path.isEmpty()) {
        view.showEnergy(false);
        return;
    }
    TRegistry reg(store_);
    // A key that fails to open leaves the view showing whatever it showed before.
    if (!reg.OpenKey(path, false)) return;
    view.showMaxResolution(reg.ReadString(QStringLiteral("maxresolution")));
    view.showEnergy(reg.ReadString(QStringLiteral("dpms")) == QStringLiteral("1"));
    reg.CloseKey();

    if (reg.OpenKey(path + QLatin1String(regpath::kMonitorModes), false)) {
        const QStringList subkeys = reg.GetKeyNames();
        temp.setLines(subkeys);
        // An empty modes key clears the name, which then stops the mode read below and the mode
        // write in save. If the modes key fails to open, the previous name stays.
        setModeName(subkeys.isEmpty() ? QString() : subkeys.first());
        reg.CloseKey();
    }

    // Mode values live only under a named subkey of the modes key.
    if (modeName_.isEmpty() || !reg.OpenKey(modeKey(path, modeName_), false)) return;
    const QStringList fields = MonitorMode::fields(reg.ReadString(QStringLiteral("mode1")));
    temp.setLines(fields);
    view.showMode(MonitorMode::fromFields(fields));
    reg.CloseKey();
}

void MonitorTable::save(int index, const MonitorEntryEdits& edits) {
    const QString path = paths.line(index);
    // No monitor chosen: an empty path would name the root of the hive.
    if (path.isEmpty()) return;
    store_.transaction([&] {
        TRegistry reg(store_);
        if (!reg.OpenKey(path, false)) return;
        if (!edits.maxResolution.isEmpty())
            reg.WriteString(QStringLiteral("maxresolution"), edits.maxResolution);
        reg.WriteString(QStringLiteral("dpms"),
                        edits.energy ? QStringLiteral("1") : QStringLiteral("0"));
        reg.CloseKey();

        // Without a mode subkey name the path would end at the modes key itself.
        if (modeName_.isEmpty() || !reg.OpenKey(modeKey(path, modeName_), false)) return;
        reg.WriteString(QStringLiteral("mode1"), edits.mode.mode1());
        reg.CloseKey();
    });
}

int visibleLines(const QString& resolutionKey) {
    const qsizetype comma = resolutionKey.indexOf(u',');
    int lines = 0;
    // For "1024,768", mid gives "768" and lines is 768. A key with no comma, or with text after it
    // that readWholeNumber rejects, gives 0.
    if (comma < 0 || !readWholeNumber(resolutionKey.mid(comma + 1), lines)) lines = 0;
    return lines;
}
