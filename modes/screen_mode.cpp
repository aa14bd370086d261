/*
 * Builds the list texts of screen modes and reads an integer back from such text. readModeNumber
 * accepts only the strict shape its header describes and gives 0 for anything else, so a caller
 * cannot tell a bad text from a real 0.
 */
#include "modes/screen_mode.h"

namespace {

const QChar kTimes(0x00D7);

}  // namespace

QString resolutionText(long long width, long long height) {
    return QString::number(width) + u' ' + kTimes + u' ' + QString::number(height);
}

QString depthText(long long bitsPerPixel) {
    return QString::number(bitsPerPixel) + " bpp";
}

int readModeNumber(const QString& text) {
    qsizetype i = 0;
    while (i < text.size() && text[i] == u' ') ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) {
        negative = text[i] == u'-';
        ++i;
    }
    if (i == text.size()) return 0;
    long long value = 0;
    for (; i < text.size(); ++i) {
        const QChar c = text[i];
        // Trailing blanks count as non-digits too, so "640 " reads as 0.
        if (c < u'0' || c > u'9') return 0;
        value = value * 10 + (c.unicode() - u'0');
        // The bound is 2^31 so that "-2147483648" still parses; a positive value of that size is
        // caught after the sign is applied.
        if (value > 2147483648LL) return 0;
    }
    if (negative) value = -value;
    if (value > 2147483647LL) return 0;
    return static_cast<int>(value);
}
