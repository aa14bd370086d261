#pragma once
// The machine's driver and monitor entries as a mode switch reads them, and
// the default mode kept in HKEY_CURRENT_CONFIG\Display\Settings. The
// lowest-numbered entry of each class counts.
#include <QString>
#include <cstdint>
#include <optional>
#include <utility>

#include "platform/mode_defaults.h"
#include "platform/refresh_estimate.h"

class RegStore;
struct EdidMonitor;

// "\System\CurrentControlSet\Services\Class\display\000d" of the lowest d
// present; empty when there is none.
QString firstDisplayDriverKey(RegStore& store);
// RefreshRate of MODES\<depth>\<W,H> in that driver; empty when the key or
// the value is missing, or the value is no text.
QString driverRefreshRate(RegStore& store, std::uint32_t depth, std::uint32_t width,
                          std::uint32_t height);
// The ranges of the lowest-numbered monitor's first mode subkey ("mode1");
// nothing when there is no such entry or it does not parse.
std::optional<MonitorRanges> storedMonitorRanges(RegStore& store);

// A text value of the lowest driver's default key ("ddc", "resumereset");
// empty when the key or the value is missing or the value is no text.
QString driverDefaultValue(RegStore& store, const QString& name);
// Makes the lowest-numbered monitor entry (Monitor\0000 when there is none)
// say what `entry` says: its description, maximum resolution, power flag, and
// one mode key named for the maximum resolution. Writes nothing when it says
// so already; true when it wrote. ERegistryException when the store refuses.
bool refreshMonitorEntry(RegStore& store, const EdidMonitor& entry);

// Empty when the key or a value is missing, or a value does not read as a
// positive number ("W,H" / "D").
std::optional<StoredDisplayMode> readStoredDisplayMode(RegStore& store);
// Both values in one record; false when the store refuses the write.
bool writeStoredDisplayMode(RegStore& store, const StoredDisplayMode& mode);
// A positive decimal number of plain digits (no sign, no blanks) that fits in
// 32 bits; "width,height" is two of them joined by one comma.
std::optional<std::uint32_t> parseDisplayNumber(const QString& text);
std::optional<std::pair<std::uint32_t, std::uint32_t>> parseResolutionKey(const QString& text);

// The entries of one store, as the mode switch asks for them.
class RegistryModeDefaults : public ModeDefaults {
  public:
    explicit RegistryModeDefaults(RegStore& store) : store_(store) {}
    QString refreshRate(std::uint32_t depth, std::uint32_t width, std::uint32_t height) override;
    std::optional<MonitorRanges> monitorRanges() override;
    bool storeDefault(const StoredDisplayMode& mode) override;

  private:
    RegStore& store_;
};
