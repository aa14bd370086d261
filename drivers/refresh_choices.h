#pragma once
// The refresh choices the mode rows offer: labels as shown ("85 Hz") and the
// registry values they stand for ("85"), paired by index. They start with
// ten choices and only grow; a choice added later is labelled with its value
// and " Hz *".
#include <QString>

#include "platform/line_list.h"

class RefreshChoices {
  public:
    RefreshChoices();

    LineList labels;  // shown in the rows' lists
    LineList values;  // stored in the registry

    // Appends a value and its label, value first.
    void add(const QString& value);
    // The value behind a label (ignoring letter case); the empty text when no
    // label matches.
    QString valueOfLabel(const QString& label) const { return values.line(labels.indexOf(label)); }

    // A rate the user may add: a whole number of at least 1, typed as leading
    // blanks, an optional "+" or "-", then decimal digits, or hexadecimal
    // digits after "$", "x", "X", "0x" or "0X", and nothing after them.
    static bool isCustomRate(const QString& typed);
};
