#pragma once
#include <QString>
#include <cstdint>

// Reads a whole number the way a refresh rate may be typed: leading blanks,
// an optional "+" or "-", then decimal digits, or hexadecimal digits after
// "$", "x", "X", "0x" or "0X", and nothing after the digits. Decimal must fit
// a signed 32-bit number; unsigned hexadecimal may use all 32 bits and reads
// as that bit pattern, so "$FFFFFFFF" is -1, while a sign applies to the value
// as read ("-$FFFFFFFF" is no number). False when the text is not such a number.
bool readRateNumber(const QString& text, std::int32_t& value);
