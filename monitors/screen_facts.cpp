/*
 * Builds the monitor page's resolution, aspect ratio and DPI texts from the display. The device
 * context lives only inside its own block, so it ends before the screen metrics are read.
 */
#include "monitors/screen_facts.h"

#include <cmath>

namespace {

const QString kTimes = QStringLiteral(" \u00D7 ");

}  // namespace

QString ScreenFactsReader::aspectText(int width, int height) {
    // The ratio is compared as a single-precision value.
    const float ratio = height != 0 ? static_cast<float>(double(width) / height) : 0.0f;
    // The three checks run in order, and a later match overwrites an earlier one. 1024×768 gives
    // about 1.333, within 0.02 of 1.33, so "4 / 3". 1280×1024 gives 1.25, so "5 / 4". A height of
    // 0 gives ratio 0 and stays "Non standard".
    QString text = QStringLiteral("Non standard");
    if (std::fabs(double(ratio) - 1.33) < 0.02) text = QStringLiteral("4 / 3 (standard)");
    if (std::fabs(double(ratio) - 1.25) < 0.02) text = QStringLiteral("5 / 4 (non-standard)");
    if (std::fabs(double(ratio) - 1.77) < 0.04) text = QStringLiteral("16 / 9 (standard)");
    return text;
}

ScreenFactTexts ScreenFactsReader::read() {
    int bpp, dpiX, dpiY;
    {
        ScreenContext dc(display_);
        // Depth is bits per plane times the number of planes, e.g. 16 bits on 1 plane gives 16.
        bpp = dc.caps(BITSPIXEL) * dc.caps(PLANES);
        dpiX = dc.caps(LOGPIXELSX);
        dpiY = dc.caps(LOGPIXELSY);
    }
    const int width = display_.GetSystemMetrics(SM_CXSCREEN);
    const int height = display_.GetSystemMetrics(SM_CYSCREEN);
    return {
        QStringLiteral("Current resolution: ") + QString::number(width) + kTimes +
            QString::number(height) + kTimes + QString::number(bpp),
        QStringLiteral("Aspect ratio: ") + aspectText(width, height),
        QStringLiteral("Logical DPI: ") + QString::number(dpiX) + kTimes + QString::number(dpiY)};
}
