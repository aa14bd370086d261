#pragma once
// The refresh limit as the monitor page and the mode rows show it.
#include <QString>

// "N/A" for 0 (no estimate); otherwise rounded half-up to four significant
// digits and at most one decimal, always written with one decimal and " Hz".
QString limitText(double hz);
