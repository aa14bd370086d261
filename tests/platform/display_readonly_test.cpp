// The read-only screen: the one mode Qt's screen shows, and every change
// refused without storing anything.
#include "platform/display_readonly.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QScreen>
#include <cmath>

#include "platform/display_settings.h"
#include "tests/support/fixed_mode_defaults.h"

namespace {

// Needs a QGuiApplication with a primary screen. The size is expected in device pixels: the
// geometry's logical size times the device pixel ratio, rounded, so 1280 logical pixels at a ratio
// of 1.5 give 1920.
TEST(ReadOnlyDisplay, ListsTheScreenAsItIs) {
    const QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    const qreal ratio = screen->devicePixelRatio();
    const DWORD width = DWORD(std::lround(screen->geometry().width() * ratio));
    const DWORD height = DWORD(std::lround(screen->geometry().height() * ratio));
    ReadOnlyDisplay backend;
    FixedModeDefaults defaults;
    DisplaySettings display(backend, defaults);
    DEVMODE m;
    ASSERT_NE(display.EnumDisplaySettingsA(nullptr, 0, &m), 0);
    EXPECT_EQ(m.dmPelsWidth, width);
    EXPECT_EQ(m.dmPelsHeight, height);
    EXPECT_EQ(m.dmBitsPerPel, DWORD(screen->depth()));
    // The size and depth bits must be set; other bits are not checked.
    EXPECT_EQ(m.dmFields & (DM_PELSWIDTH | DM_PELSHEIGHT | DM_BITSPERPEL),
              DM_PELSWIDTH | DM_PELSHEIGHT | DM_BITSPERPEL);
    // The screen gives one mode, so index 1 ends the list, and any device name other than null
    // lists nothing.
    EXPECT_EQ(display.EnumDisplaySettingsA(nullptr, 1, &m), 0);
    EXPECT_EQ(display.EnumDisplaySettingsA("other", 0, &m), 0);
    EXPECT_EQ(display.GetSystemMetrics(SM_CXSCREEN), int(width));
    EXPECT_EQ(display.GetSystemMetrics(SM_CYSCREEN), int(height));

    HDC dc = display.GetDC(nullptr);
    // Depth is checked as BITSPIXEL times PLANES, not each on its own.
    EXPECT_EQ(display.GetDeviceCaps(dc, BITSPIXEL) * display.GetDeviceCaps(dc, PLANES),
              screen->depth());
    EXPECT_EQ(display.GetDeviceCaps(dc, LOGPIXELSX),
              int(std::lround(screen->logicalDotsPerInchX())));
    // A null context answers 0 for any cap.
    EXPECT_EQ(display.GetDeviceCaps(nullptr, BITSPIXEL), 0);
    EXPECT_EQ(display.ReleaseDC(nullptr, dc), 1);
}

TEST(ReadOnlyDisplay, EveryChangeFails) {
    ReadOnlyDisplay backend;
    FixedModeDefaults defaults;
    DisplaySettings display(backend, defaults);
    DEVMODE current;
    ASSERT_NE(display.EnumDisplaySettingsA(nullptr, 0, &current), 0);
    // A copy of the current record with only the size changed, so every other field still matches.
    DEVMODE other = current;
    other.dmPelsWidth = 640;
    other.dmPelsHeight = 480;
    struct Ask {
        DEVMODE* mode;
        DWORD flags;
    };
    // The mode it has and another, with and without storing it.
    for (const Ask& a : {Ask{&current, 0}, Ask{&current, CDS_UPDATEREGISTRY}, Ask{&other, 0},
                         Ask{&other, CDS_UPDATEREGISTRY}}) {
        EXPECT_EQ(display.ChangeDisplaySettingsA(a.mode, a.flags), DISP_CHANGE_FAILED);
    }
    // No record is refused before it reaches the screen, as on every backend.
    EXPECT_EQ(display.ChangeDisplaySettingsA(nullptr, 0), DISP_CHANGE_BADMODE);
    // The screen size is still the one read before the attempts.
    EXPECT_EQ(display.GetSystemMetrics(SM_CXSCREEN), int(current.dmPelsWidth));
}

}  // namespace
