/*
 * Sets the reported DPI to the primary screen's logical DPI, rounded to the nearest whole number,
 * for example 120.4 becomes 120. The value is 96 in both directions when the running instance is
 * not a QGuiApplication.
 */
#include "platform/screen_dpi.h"

#include <QGuiApplication>
#include <QScreen>
#include <cmath>

namespace {
constexpr int kFallbackDpi = 96;
}  // namespace

void setScreenDpi(ScreenState& state) {
    const QScreen* screen = qobject_cast<QGuiApplication*>(QCoreApplication::instance())
                                ? QGuiApplication::primaryScreen()
                                : nullptr;
    state.dpiX = screen ? int(std::lround(screen->logicalDotsPerInchX())) : kFallbackDpi;
    state.dpiY = screen ? int(std::lround(screen->logicalDotsPerInchY())) : kFallbackDpi;
}
