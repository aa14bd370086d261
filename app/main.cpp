// Kelvane: edits the display driver's refresh rates, the monitor's limits and
// the display mode.
#include "app/apply_mode.h"
#include "app/entry.h"

int main(int argc, char** argv) {
    // With an argument the program works without a window.
    if (argc > 1) return runCommandLine(argc, argv);
    return runKelvane(argc, argv);
}
