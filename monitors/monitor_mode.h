#pragma once
// A monitor's mode entry ("mode1") as the monitor page edits it: the
// frequency ranges, the sync polarities, the text saved back and the
// refresh limit the ranges give.
#include <QString>
#include <QStringList>

struct MonitorMode {
    QString hRange;  // kHz, "lowest-highest"
    QString vRange;  // Hz, "lowest-highest"
    QString sync;    // "h,v"; empty when the entry names no polarities

    // The fields of a stored entry, split as comma text.
    static QStringList fields(const QString& mode1);
    // The page's view of those fields; a field the entry lacks is empty.
    static MonitorMode fromFields(const QStringList& fields);
    // The text saved back: the three parts joined, always with both commas.
    QString mode1() const;
    // The highest refresh rate in Hz at `lines` visible lines; 0 when the
    // ranges give none.
    double maxRefresh(int lines) const;
};
