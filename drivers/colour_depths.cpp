/*
 * Answers three questions from the four depth flags: whether a depth is chosen, the single depth a
 * load reads, and the next depth of the 8, 16, 24, 32 cycle.
 */
#include "drivers/colour_depths.h"

bool ColourDepths::has(int depth) const {
    switch (depth) {
        case 8:
            return d8;
        case 16:
            return d16;
        case 24:
            return d24;
        case 32:
            return d32;
        default:
            return false;
    }
}

// With only 8 and 24 set, 8 is read; when no flag is set, 24 is read.
int ColourDepths::toRead() const {
    if (d16) return 16;
    if (d32) return 32;
    if (d8) return 8;
    return 24;
}

int ColourDepths::nextInCycle(int depth) {
    switch (depth) {
        case 8:
            return 16;
        case 16:
            return 24;
        case 24:
            return 32;
        default:
            return 8;
    }
}
