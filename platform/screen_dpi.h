#pragma once
// The logical DPI the backends report: what Qt says of the primary screen,
// so that the monitor page shows what the program's own text is laid out at.
#include "platform/display_backend.h"

// 96 × 96 where no GUI application or screen is at hand (--apply, tests).
void setScreenDpi(ScreenState& state);
