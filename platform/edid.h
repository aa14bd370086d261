#pragma once
// The base block of a monitor's identification data (EDID), as far as the
// monitor entry needs it.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

struct EdidTiming {
    std::uint32_t width, height;  // active pixels and lines
    std::uint64_t pixelClock;     // Hz
    std::uint32_t hTotal, vTotal;
    bool interlaced;
    // Stated only for digital separate sync; otherwise both false.
    bool separateSync, hSyncPositive, vSyncPositive;
};

struct EdidRanges {
    std::uint32_t vMin, vMax;        // Hz
    std::uint32_t hMin, hMax;        // kHz
    std::uint32_t maxPixelClockMHz;  // 0: not given
};

struct Edid {
    bool digital = false;
    // Power states of the feature byte.
    bool standby = false, suspend = false, activeOff = false;
    std::optional<EdidTiming> preferred;  // the first detailed timing
    std::optional<EdidRanges> ranges;     // the display range limits
    std::string name;                     // the monitor name, blanks trimmed
};

// Reads the first 128 bytes. Nothing when fewer are given, the header is
// wrong or the checksum does not add up.
std::optional<Edid> parseEdid(const std::uint8_t* data, std::size_t size);
