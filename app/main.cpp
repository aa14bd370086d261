// Kelvane: edits the display driver's refresh rates, the monitor's limits and
// the display mode.
#include "app/entry.h"

int main(int argc, char** argv) {
    return runKelvane(argc, argv);
}
