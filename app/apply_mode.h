#pragma once
// Putting the stored default mode on the screen without a window: what
// "kelvane --apply" does at login, after sleep and when the output comes
// back.
#include <QString>

class DisplayBackend;
class RegStore;

struct ApplyReport {
    enum class Outcome { Applied, NothingStored, Refused };
    Outcome outcome = Outcome::NothingStored;
    QString reason;  // Refused: one line, for stderr
};

// The default mode of HKEY_CURRENT_CONFIG at the rate the lowest driver
// entry keeps for its size and depth, within the monitor's ranges. Stores
// nothing.
ApplyReport applyStoredMode(RegStore& store, DisplayBackend& display);

// With "ddc" = "1" in the lowest driver's default key, makes the monitor
// entry follow the EDID of the session's output, when it has one. An empty
// text, or why the store refused the change.
QString refreshMonitorFromScreen(RegStore& store);

// "kelvane ARGUMENT": --apply, --help, --version; anything else prints the
// usage and gives 2.
int runCommandLine(int argc, char** argv);
