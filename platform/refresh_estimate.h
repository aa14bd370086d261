#pragma once
// The monitor's frequency ranges as its mode entry writes them, and the
// highest refresh rate they allow at a number of visible lines.
#include <QString>
#include <optional>

// A whole number: leading blanks, an optional sign, then decimal digits or
// hexadecimal digits after "$", "x" or "0x" (either case); it must fit in a
// signed 32-bit integer. False when the text is not one.
bool readWholeNumber(const QString& text, int& value);

// A decimal number filling the text (blanks, sign, fraction, exponent), else
// a whole number as above; nothing when it is neither.
std::optional<double> readRangeNumber(const QString& text);
// The same, reading 0 for a text that is no number.
double readEstimateNumber(const QString& text);

// The refresh limit in Hz for `lines` visible lines, from the horizontal
// range in kHz and the vertical range in Hz ("30-64", "60-85"): only the
// bound after each first "-" counts. 0 when there is no estimate.
double estimateMaxRefresh(const QString& hRange, const QString& vRange, int lines);

struct MonitorRanges {
    QString hText, vText;  // the first two items as written
    double hMin, hMax;     // kHz
    double vMin, vMax;     // Hz
    // Inside both ranges, with 1 kHz and 1 Hz to spare.
    bool allows(double hKHz, double vHz) const;
};
// The ranges of a mode entry such as "30-70,50-120,+,+"; nothing when either
// range lacks a number on each side of its "-".
std::optional<MonitorRanges> parseMonitorRanges(const QString& mode1);
