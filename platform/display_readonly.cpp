/*
 * Reports the screen a Qt GUI application sees as its primary screen, in device pixels. It lists
 * that screen's size, depth and rounded refresh rate as the only mode, and it refuses every
 * change. Without a QGuiApplication there is no screen: modes() returns none and screen() returns
 * zeros.
 */
#include "platform/display_readonly.h"

#include <QGuiApplication>
#include <QScreen>
#include <cmath>

#include "platform/screen_dpi.h"

namespace {

constexpr int kFallbackDepth = 32;

const QScreen* primary() {
    // primaryScreen is only usable in a GUI application, so a plain core application gets no
    // screen.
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
    // A missing screen, or one reporting no depth, counts as 32 bits.
    return screen && screen->depth() > 0 ? screen->depth() : kFallbackDepth;
}

}  // namespace

std::vector<DisplayMode> ReadOnlyDisplay::modes() {
    const QScreen* screen = primary();
    if (!screen) return {};
    const QSize size = pixels(screen);
    return {{std::uint32_t(size.width()), std::uint32_t(size.height()),
             std::uint32_t(depthOf(screen)), std::uint32_t(std::lround(screen->refreshRate()))}};
}

ScreenState ReadOnlyDisplay::screen() {
    const QScreen* screen = primary();
    const QSize size = pixels(screen);
    ScreenState state;
    // The rate is always reported as 0 here, unlike in modes().
    state.mode = {std::uint32_t(size.width()), std::uint32_t(size.height()),
                  std::uint32_t(depthOf(screen)), 0};
    setScreenDpi(state);
    return state;
}

ApplyResult ReadOnlyDisplay::apply(const ModeRequest&) {
    // No way to the compositor's modes: say so rather than pretend.
    return ApplyResult::Failed;
}
