#pragma once
// The screen's present mode and the texts and requests built from modes.
#include <QString>

#include "platform/display.h"

// BITSPIXEL × PLANES of a screen context, released however the query ends.
int screenDepth(IDisplay& display);

// "1024 × 768" and "16 bpp".
QString resolutionText(long long width, long long height);
QString depthText(long long bitsPerPixel);

// A decimal integer: leading blanks skipped, then an optional sign and digits
// that fill the rest. Anything else, an empty text or a value outside the
// 32-bit range reads as 0.
int readModeNumber(const QString& text);

// The record every change of one operation goes through: the first listed
// mode, asking for width, height and depth only.
DEVMODE modeRequest(IDisplay& display);
// Sets the wanted mode on the request and passes it to the service.
LONG changeMode(IDisplay& display, DEVMODE& request, int width, int height, int depth, DWORD flags);
