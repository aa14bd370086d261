#pragma once
// Mode timings made with the X.org CVT library, for rates the X server does
// not list.
#include <cstdint>
#include <optional>
#include <string>

struct GeneratedMode {
    std::uint32_t width, height;
    std::uint32_t hSyncStart, hSyncEnd, hTotal;
    std::uint32_t vSyncStart, vSyncEnd, vTotal;
    std::uint64_t dotClock;  // Hz
    bool hSyncPositive, vSyncPositive;
    std::string name;  // "1024x768_85.00": size and the rate asked for

    double refresh() const { return double(dotClock) / (double(hTotal) * vTotal); }
    double horizontalKHz() const { return double(dotClock) / hTotal / 1000.0; }
};

// CVT timings of width × height at `rate` Hz (normal blanking, progressive).
// Nothing when the library cannot make that size exactly or the timings make
// no sense (a rate too high for any line to fit).
std::optional<GeneratedMode> cvtMode(std::uint32_t width, std::uint32_t height, double rate);
