#pragma once
// The comma text of list items, as a monitor's mode entry is written.
#include <QString>
#include <QStringList>

// Splits a comma text: blanks and control characters separate items, double
// quotes group them, two commas in a row give an empty item.
QStringList splitCommaText(const QString& text);
