#include "modes/screen_mode.h"

namespace {

// Gives the context back on every way out of the caller's scope.
class ScreenContext {
  public:
    explicit ScreenContext(IDisplay& display) : display_(display), dc_(display.GetDC(nullptr)) {}
    ~ScreenContext() { display_.ReleaseDC(nullptr, dc_); }
    ScreenContext(const ScreenContext&) = delete;
    ScreenContext& operator=(const ScreenContext&) = delete;
    HDC get() const { return dc_; }

  private:
    IDisplay& display_;
    HDC dc_;
};

const QChar kTimes(0x00D7);

}  // namespace

int screenDepth(IDisplay& display) {
    ScreenContext dc(display);
    return display.GetDeviceCaps(dc.get(), BITSPIXEL) * display.GetDeviceCaps(dc.get(), PLANES);
}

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
        if (c < u'0' || c > u'9') return 0;
        value = value * 10 + (c.unicode() - u'0');
        if (value > 2147483648LL) return 0;
    }
    if (negative) value = -value;
    if (value > 2147483647LL) return 0;
    return static_cast<int>(value);
}

DEVMODE modeRequest(IDisplay& display) {
    DEVMODE request;
    // Only the record's filling matters here, not whether a mode 0 exists.
    display.EnumDisplaySettingsA(nullptr, 0, &request);
    request.dmFields = DM_BITSPERPEL | DM_PELSWIDTH | DM_PELSHEIGHT;
    return request;
}

LONG changeMode(IDisplay& display, DEVMODE& request, int width, int height, int depth,
                DWORD flags) {
    request.dmPelsWidth = static_cast<DWORD>(width);
    request.dmPelsHeight = static_cast<DWORD>(height);
    request.dmBitsPerPel = static_cast<DWORD>(depth);
    return display.ChangeDisplaySettingsA(&request, flags);
}
