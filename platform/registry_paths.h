#pragma once
// Where the display and monitor entries live in the registry. Keys match
// without regard to letter case; a key made anew keeps the spelling of the
// path that made it, so the spellings here are the ones the program writes.

namespace regpath {

// Below HKEY_LOCAL_MACHINE: the display driver entries, "\000" and a digit.
inline constexpr char kDisplayClass[] = "\\system\\currentcontrolset\\services\\class\\display";
// Below HKEY_LOCAL_MACHINE: the monitor entries, "\000" and a digit.
inline constexpr char kMonitorClass[] = "\\System\\CurrentControlSet\\Services\\Class\\Monitor";
// An entry's key is its class, this and one digit 0 to 9.
inline constexpr char kEntryPrefix[] = "\\000";

// Below a driver entry: the boot flags, and the mode keys by depth.
inline constexpr char kDriverDefault[] = "\\default";
inline constexpr char kDriverModes[] = "\\MODES";
// Below a monitor entry: one key per maximum resolution.
inline constexpr char kMonitorModes[] = "\\modes";

// Below HKEY_CURRENT_CONFIG: the display mode kept as the default.
inline constexpr char kDisplaySettings[] = "\\Display\\Settings";

// The classes as section names of a REGEDIT4 file.
inline constexpr char kClassSection[] =
    "HKEY_LOCAL_MACHINE\\System\\CurrentControlSet\\Services\\Class";
inline constexpr char kCurrentConfigSection[] = "HKEY_CURRENT_CONFIG";

}  // namespace regpath
