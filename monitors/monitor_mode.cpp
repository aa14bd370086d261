/*
 * Converts between a monitor's stored mode1 text and the MonitorMode the page edits, and passes
 * the two ranges on to the refresh estimate.
 */
#include "monitors/monitor_mode.h"

#include "platform/comma_text.h"
#include "platform/refresh_estimate.h"

QStringList MonitorMode::fields(const QString& mode1) {
    return splitCommaText(mode1);
}

MonitorMode MonitorMode::fromFields(const QStringList& fields) {
    // Fields past the end read as empty, so an entry of only "30-70" gives an empty vRange and no
    // sync.
    const auto at = [&](qsizetype i) { return i < fields.size() ? fields[i] : QString(); };
    MonitorMode mode{at(0), at(1), {}};
    // A horizontal polarity without a vertical one still shows its comma.
    if (!at(2).isEmpty()) mode.sync = at(2) + u',' + at(3);
    return mode;
}

QString MonitorMode::mode1() const {
    // Empty parts keep their commas: the ranges "30-70" and "50-120" with no sync give
    // "30-70,50-120,".
    return hRange + u',' + vRange + u',' + sync;
}

double MonitorMode::maxRefresh(int lines) const {
    return estimateMaxRefresh(hRange, vRange, lines);
}
