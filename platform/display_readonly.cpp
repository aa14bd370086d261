#include "platform/display_readonly.h"

#include <QGuiApplication>
#include <QScreen>
#include <cmath>

namespace {

constexpr int kFallbackDpi = 96;
constexpr int kFallbackDepth = 32;

const QScreen* primary() {
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance())
               ? QGuiApplication::primaryScreen()
               : nullptr;
}

// The screen in device pixels, as a mode counts them.
QSize pixels(const QScreen* screen) {
    if (!screen) return {};
    const QSize logical = screen->geometry().size();
    const qreal ratio = screen->devicePixelRatio();
    return {int(std::lround(logical.width() * ratio)), int(std::lround(logical.height() * ratio))};
}

int depthOf(const QScreen* screen) {
    return screen && screen->depth() > 0 ? screen->depth() : kFallbackDepth;
}

}  // namespace

BOOL ReadOnlyDisplay::EnumDisplaySettingsA(const char* device, DWORD modeNum, DEVMODE* mode) {
    const QScreen* screen = primary();
    if (device || !mode || modeNum != 0 || !screen) return 0;
    const QSize size = pixels(screen);
    mode->dmFields = DM_BITSPERPEL | DM_PELSWIDTH | DM_PELSHEIGHT | DM_DISPLAYFREQUENCY;
    mode->dmPelsWidth = DWORD(size.width());
    mode->dmPelsHeight = DWORD(size.height());
    mode->dmBitsPerPel = DWORD(depthOf(screen));
    mode->dmDisplayFrequency = DWORD(std::lround(screen->refreshRate()));
    return 1;
}

LONG ReadOnlyDisplay::ChangeDisplaySettingsA(DEVMODE*, DWORD) {
    // No way to the compositor's modes: say so rather than pretend.
    return DISP_CHANGE_FAILED;
}

int ReadOnlyDisplay::GetSystemMetrics(int index) {
    const QSize size = pixels(primary());
    switch (index) {
        case SM_CXSCREEN:
            return size.width();
        case SM_CYSCREEN:
            return size.height();
        default:
            return 0;
    }
}

HDC ReadOnlyDisplay::GetDC(HWND) {
    return &dcToken_;
}

int ReadOnlyDisplay::ReleaseDC(HWND, HDC dc) {
    return dc == &dcToken_ ? 1 : 0;
}

int ReadOnlyDisplay::GetDeviceCaps(HDC dc, int index) {
    if (dc != &dcToken_) return 0;
    const QScreen* screen = primary();
    switch (index) {
        case BITSPIXEL:
            return depthOf(screen);
        case PLANES:
            return 1;
        case LOGPIXELSX:
            return screen ? int(std::lround(screen->logicalDotsPerInchX())) : kFallbackDpi;
        case LOGPIXELSY:
            return screen ? int(std::lround(screen->logicalDotsPerInchY())) : kFallbackDpi;
        default:
            return 0;
    }
}
