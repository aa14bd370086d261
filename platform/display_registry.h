#pragma once
// What the display backends read from the machine's driver and monitor
// entries: the lowest-numbered key of each counts.
#include <QString>
#include <optional>

#include "platform/display.h"
#include "platform/refresh_estimate.h"

// "\System\CurrentControlSet\Services\Class\display\000d" of the lowest d
// present; empty when there is none.
QString firstDisplayDriverKey(RegStore& store);
// RefreshRate of MODES\<depth>\<W,H> in that driver; empty when the key or
// the value is missing, or the value is no text.
QString driverRefreshRate(RegStore& store, DWORD depth, DWORD width, DWORD height);
// The ranges of the lowest-numbered monitor's first mode subkey ("mode1");
// nothing when there is no such entry or it does not parse.
std::optional<MonitorRanges> storedMonitorRanges(RegStore& store);
