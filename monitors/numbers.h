#pragma once
// Number reading and writing of the monitor page.
#include <QString>

// A whole number: leading blanks, an optional sign, then decimal digits or
// hexadecimal digits after "$", "x" or "0x" (either case); it must fit in a
// signed 32-bit integer. False when the text is not one.
bool readWholeNumber(const QString& text, int& value);
