#pragma once
// The mode choice of a compositor that makes no modes of its own: only its
// listed modes can be asked for.
#include "platform/mode_choice.h"

// As chooseMode without making modes, except that a rate in Hz with no
// listed mode within 1 Hz, and a size with no listed mode at all, answer
// Unsupported: the driver default must not stand in for a rate the user
// saved.
ModeChoice chooseListedMode(std::uint32_t width, std::uint32_t height, const RateChoice& rate,
                            const std::optional<MonitorRanges>& ranges,
                            const std::vector<ListedMode>& listed);
