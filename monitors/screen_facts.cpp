// Facts about the current screen on the monitor page.
#include <QLabel>
#include <cmath>

#include "app/kelvane.h"
#include "platform/display.h"

namespace {

const QString kTimes = QStringLiteral(" \u00D7 ");

// Releases the screen's device context however the queries end.
class ScreenContext {
  public:
    explicit ScreenContext(IDisplay& display) : display_(display), dc_(display.GetDC(nullptr)) {}
    ~ScreenContext() {
        if (dc_) display_.ReleaseDC(nullptr, dc_);
    }
    ScreenContext(const ScreenContext&) = delete;
    ScreenContext& operator=(const ScreenContext&) = delete;
    int caps(int index) { return display_.GetDeviceCaps(dc_, index); }

  private:
    IDisplay& display_;
    HDC dc_;
};

QString aspectText(int width, int height) {
    // The ratio is compared as a single-precision value.
    const float ratio = height != 0 ? static_cast<float>(double(width) / height) : 0.0f;
    QString text = QStringLiteral("Non standard");
    if (std::fabs(double(ratio) - 1.33) < 0.02) text = QStringLiteral("4 / 3 (standard)");
    if (std::fabs(double(ratio) - 1.25) < 0.02) text = QStringLiteral("5 / 4 (non-standard)");
    if (std::fabs(double(ratio) - 1.77) < 0.04) text = QStringLiteral("16 / 9 (standard)");
    return text;
}

}  // namespace

void TKelvane::ShowScreenFacts() {
    int bpp, dpiX, dpiY;
    {
        ScreenContext dc(svc.display);
        bpp = dc.caps(BITSPIXEL) * dc.caps(PLANES);
        dpiX = dc.caps(LOGPIXELSX);
        dpiY = dc.caps(LOGPIXELSY);
    }
    const int width = svc.display.GetSystemMetrics(SM_CXSCREEN);
    const int height = svc.display.GetSystemMetrics(SM_CYSCREEN);
    curr_res->setText(QStringLiteral("Current resolution: ") + QString::number(width) + kTimes +
                      QString::number(height) + kTimes + QString::number(bpp));
    Aspectratio->setText(QStringLiteral("Aspect ratio: ") + aspectText(width, height));
    DPIText->setText(QStringLiteral("Logical DPI: ") + QString::number(dpiX) + kTimes +
                     QString::number(dpiY));
}
