#pragma once
// The three facts about the current screen on the monitor page.
#include <QString>

#include "platform/display_settings.h"

struct ScreenFactTexts {
    QString resolution;  // "Current resolution: 1024 × 768 × 16"
    QString aspect;      // "Aspect ratio: 4 / 3 (standard)"
    QString dpi;         // "Logical DPI: 96 × 96"
};

class ScreenFactsReader {
  public:
    explicit ScreenFactsReader(DisplaySettings& display) : display_(display) {}
    // Reads the screen now; an error of the display passes, its context
    // released.
    ScreenFactTexts read();
    // "4 / 3 (standard)", "5 / 4 (non-standard)", "16 / 9 (standard)" or
    // "Non standard", from the ratio in single precision.
    static QString aspectText(int width, int height);

  private:
    DisplaySettings& display_;
};
