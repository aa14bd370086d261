#pragma once
// The registry of a plain Windows 98 PC, written to system.reg on first run.
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// A REGEDIT4 file with CRLF line ends.
std::string defaultMachineRegistry();

// What a real screen tells about itself on first start.
struct ScreenFacts {
    std::vector<std::pair<std::uint32_t, std::uint32_t>> sizes;  // the output offers
    std::uint32_t width = 0, height = 0, depth = 0;              // shown now
    std::vector<std::uint8_t> edid;                              // empty: none
};

// The monitor entry an EDID describes, as first start writes it.
struct EdidMonitor {
    std::string desc;           // DriverDesc
    std::string maxResolution;  // "W,H", also the name of its mode key
    std::string dpms;           // "1" or "0"
    std::string mode1;          // "30-70,50-120,+,+"
    friend bool operator==(const EdidMonitor&, const EdidMonitor&) = default;
};
// Nothing when the EDID does not parse or states no range limits.
std::optional<EdidMonitor> monitorEntryFromEdid(const std::vector<std::uint8_t>& edid);

// The same machine fitted to that screen: its driver lists, for each depth,
// the grid resolutions the screen offers, each at the driver default; the
// current mode is the screen's; the monitor comes from the EDID when that
// holds range limits.
std::string machineRegistryFor(const ScreenFacts& facts);
