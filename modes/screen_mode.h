#pragma once
// The texts of modes in the lists, and reading them back.
#include <QString>

// "1024 × 768" and "16 bpp".
QString resolutionText(long long width, long long height);
QString depthText(long long bitsPerPixel);

// A decimal integer: leading blanks skipped, then an optional sign and digits
// that fill the rest. Anything else, an empty text or a value outside the
// 32-bit range reads as 0.
int readModeNumber(const QString& text);
