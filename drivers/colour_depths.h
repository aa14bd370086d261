#pragma once
// The four colour depths a driver's rates are read and written for, and the
// rule that keeps at least one of them chosen.
#include <array>

struct ColourDepths {
    bool d8 = true, d16 = true, d24 = false, d32 = true;

    // The depths in the order a save writes them.
    static constexpr std::array<int, 4> kAll{8, 16, 24, 32};

    bool has(int depth) const;
    bool none() const { return !d8 && !d16 && !d24 && !d32; }
    // The one depth a load reads: 16 wins over 32, 32 over 8, and 24 is left.
    int toRead() const;
    // The depth that takes the check when `depth` was the last one unchecked:
    // the next of the cycle 8, 16, 24, 32, 8.
    static int nextInCycle(int depth);
};
