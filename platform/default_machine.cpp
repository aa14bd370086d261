/*
 * Builds the REGEDIT4 text of a machine hive: the display adapter and monitor class keys, the
 * driver's mode keys for each depth, and the current config's display settings. machine() writes
 * every section in a fixed order through section(), and values reach it already in registry form,
 * made by quoted() and hexValue() or written as literals. Without screen facts it writes the
 * built-in mode table and 17" monitor. With facts it lists only the grid resolutions the screen
 * offers, takes the screen's current mode, and builds the monitor from its EDID when that states
 * range limits.
 */
#include "platform/default_machine.h"

#include <QString>
#include <algorithm>
#include <cstdio>
#include <initializer_list>
#include <optional>
#include <string_view>

#include "platform/edid.h"
#include "platform/mode_grid.h"
#include "platform/registry_paths.h"

namespace {

// One driver mode key. The pointers must outlive the list: kModes uses literals, and the facts
// path points into the strings of `offered`.
struct Mode {
    const char* depth;
    const char* resolution;
    const char* refresh;  // nullptr: the mode key has no RefreshRate
};

// Not every resolution at every depth, and some keys without a rate: the
// program has to cope with both.
constexpr Mode kModes[] = {
    {"8", "640,480", "0"},      {"8", "800,600", "60"},       {"8", "1024,768", "75"},
    {"8", "1152,864", nullptr}, {"8", "1280,1024", "0"},      {"8", "1600,1200", "-1"},
    {"16", "640,480", "-1"},    {"16", "800,600", "75"},      {"16", "1024,768", "85"},
    {"16", "1152,864", "75"},   {"16", "1280,1024", "60"},    {"16", "1600,1200", nullptr},
    {"32", "640,480", "85"},    {"32", "800,600", "85"},      {"32", "1024,768", "0"},
    {"32", "1152,864", "60"},   {"32", "1280,1024", nullptr},
};

// Made-up display identification data of a 17" monitor, 128 bytes.
constexpr const char* kEdid =
    "hex:00,ff,ff,ff,ff,ff,ff,00,00,00,00,00,01,00,00,00,0c,08,01,01,\\\r\n"
    "  0e,20,18,78,ea,e1,e5,a3,58,4f,9b,26,11,50,54,a5,4b,00,31,59,45,59,61,59,\\\r\n"
    "  81,80,81,99,a9,40,01,01,01,01,30,2a,00,98,51,00,2a,40,30,70,13,00,40,ff,\\\r\n"
    "  10,00,00,1e,00,00,00,fd,00,32,78,1e,46,0e,00,0a,20,20,20,20,20,20,00,00,\\\r\n"
    "  00,fc,00,50,6e,50,20,4d,6f,6e,69,74,6f,72,0a,20,00,00,00,ff,00,30,30,30,\\\r\n"
    "  30,30,30,30,30,30,30,31,0a,00,00,00";

// Appends "[key]", one name=data line per value and a blank line, all with CRLF ends. The name "@"
// stays bare as the key's default value; other names are wrapped in quotes as given, and data must
// already be registry text such as a quoted string, dword: or hex:.
void section(std::string& out, std::string_view key,
             std::initializer_list<std::pair<std::string_view, std::string_view>> values) {
    out.append("[").append(key).append("]\r\n");
    for (auto [name, data] : values) {
        out.append(name == "@" ? "@" : "\"" + std::string(name) + "\"");
        out.append("=").append(data).append("\r\n");
    }
    out.append("\r\n");
}

// A REGEDIT4 string value, quotes and backslashes escaped.
std::string quoted(std::string_view text) {
    // Example: Plug and Play Monitor 17" becomes "Plug and Play Monitor 17\"" with the surrounding
    // quotes.
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + "\"";
}

std::string hexValue(const std::vector<std::uint8_t>& bytes) {
    std::string out = "hex:";
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        char byte[4];
        std::snprintf(byte, sizeof byte, "%02x", bytes[i]);
        // After each 25 bytes the line ends with a continuation backslash and the next starts
        // indented, so 128 bytes take six lines.
        if (i) out += i % 25 == 0 ? ",\\\r\n  " : ",";
        out += byte;
    }
    return out;
}

// A default-constructed Monitor is the built-in one, and it is also the fallback when an EDID
// gives nothing.
struct Monitor {
    EdidMonitor entry{"Plug and Play Monitor 17\"", "1280,1024", "1", "30-70,50-120,+,+"};
    std::string edid = kEdid;
};

}  // namespace

std::optional<EdidMonitor> monitorEntryFromEdid(const std::vector<std::uint8_t>& bytes) {
    const auto edid = parseEdid(bytes.data(), bytes.size());
    if (!edid || !edid->ranges) return std::nullopt;
    // Starting from the built-in entry keeps its description and maximum resolution when the EDID
    // has no name or preferred timing.
    EdidMonitor m = Monitor{}.entry;
    if (!edid->name.empty()) m.desc = edid->name;
    if (edid->preferred)
        m.maxResolution =
            std::to_string(edid->preferred->width) + "," + std::to_string(edid->preferred->height);
    // "1" as soon as any one of the three power-saving states is stated.
    m.dpms = edid->standby || edid->suspend || edid->activeOff ? "1" : "0";
    const EdidRanges& r = *edid->ranges;
    // Polarities are stated only for separate sync; positive otherwise.
    const bool separate = edid->preferred && edid->preferred->separateSync;
    const char h = separate && !edid->preferred->hSyncPositive ? '-' : '+';
    const char v = separate && !edid->preferred->vSyncPositive ? '-' : '+';
    // Example: ranges of 30–70 kHz and 50–120 Hz with positive sync give "30-70,50-120,+,+".
    m.mode1 = std::to_string(r.hMin) + "-" + std::to_string(r.hMax) + "," + std::to_string(r.vMin) +
              "-" + std::to_string(r.vMax) + "," + h + "," + v;
    return m;
}

namespace {

// The monitor an EDID describes, when it has range limits.
std::optional<Monitor> monitorFrom(const std::vector<std::uint8_t>& bytes) {
    auto entry = monitorEntryFromEdid(bytes);
    if (!entry) return std::nullopt;
    // Only the 128-byte base block goes into the EDID value; any extension blocks are left out.
    return Monitor{*entry, hexValue(std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + 128))};
}

std::string machine(const ScreenFacts* facts) {
    std::string out = "REGEDIT4\r\n\r\n";
    const std::string cls(regpath::kClassSection);
    const std::string config(regpath::kCurrentConfigSection);
    const std::string display = cls + "\\Display\\0000";
    const std::string monitor = cls + "\\Monitor\\0000";
    // The parent keys come first as empty sections, so importing creates the whole path down to
    // the class keys.
    section(out, "HKEY_LOCAL_MACHINE", {});
    section(out, "HKEY_LOCAL_MACHINE\\System", {});
    section(out, "HKEY_LOCAL_MACHINE\\System\\CurrentControlSet", {});
    section(out, "HKEY_LOCAL_MACHINE\\System\\CurrentControlSet\\Services", {});
    section(out, cls, {});
    section(out, cls + "\\Display",
            {{"@", "\"Display adapters\""},
             {"Class", "\"Display\""},
             {"Icon", "\"-1\""},
             {"Installer", "\"SetupX\""},
             {"NoUseClass", "hex:00"}});
    section(out, display,
            {{"DriverDesc", "\"Generic SVGA Display Adapter\""},
             {"DriverDate", "\"6-15-1998\""},
             {"InfPath", "\"DISPLAY.INF\""},
             {"InfSection", "\"SVGA\""},
             {"ProviderName", "\"Generic\""},
             {"DevLoader", "\"*vdd,*vflatd\""},
             {"Ver", "\"4.0\""},
             {"VideoMemory", "dword:00400000"},
             {"Capabilities", "hex:0f,00,00,00"}});
    section(out, display + "\\default",
            {{"drv", "\"svga256.drv\""},
             {"vdd", "\"*vdd\""},
             {"minivdd", "\"svgamini.vxd\""},
             {"Mode", "\"8,640,480\""},
             {"RefreshRate", "\"0\""},
             {"ddc", "\"1\""},
             {"resumereset", "\"0\""},
             {"ExtraSettings", "hex(2):43,3a,5c,57,49,4e,44,4f,57,53,00"}});
    section(out, display + "\\MODES", {});
    std::vector<Mode> modes(std::begin(kModes), std::end(kModes));
    // Filled completely before any Mode takes c_str() from it; growing it afterwards could move
    // the texts those pointers refer to.
    std::vector<std::string> offered;  // keeps the texts the modes point at
    if (facts) {
        modes.clear();
        // The order follows the grid, not facts->sizes, and screen sizes outside the grid are left
        // out.
        for (const QString& key : gridResolutions()) {
            const QStringList wh = key.split(u',');
            const std::pair<std::uint32_t, std::uint32_t> size{wh[0].toUInt(), wh[1].toUInt()};
            if (std::find(facts->sizes.begin(), facts->sizes.end(), size) != facts->sizes.end())
                offered.push_back(key.toStdString());
        }
        // Depth by depth, so each depth's modes sit together; the loop below depends on that to
        // write each depth key once. Two offered sizes give six keys, each at "0".
        for (const char* d : {"8", "16", "32"})
            for (const std::string& key : offered) modes.push_back({d, key.c_str(), "0"});
    }
    std::string_view depth;
    for (const Mode& m : modes) {
        std::string depthKey = display + "\\MODES\\" + m.depth;
        // A depth key is written only when the depth changes from the previous mode.
        if (depth != m.depth) {
            section(out, depthKey, {});
            depth = m.depth;
        }
        std::string key = depthKey + "\\" + m.resolution;
        if (m.refresh)
            section(out, key, {{"RefreshRate", "\"" + std::string(m.refresh) + "\""}});
        else
            section(out, key, {});
    }
    section(out, cls + "\\Monitor",
            {{"@", "\"Monitors\""},
             {"Class", "\"Monitor\""},
             {"Icon", "\"-1\""},
             {"Installer", "\"SetupX\""}});
    Monitor mon;
    // An EDID that does not parse or has no range limits keeps the built-in monitor and its EDID.
    if (facts)
        if (auto fromEdid = monitorFrom(facts->edid)) mon = *fromEdid;
    section(out, monitor,
            {{"DriverDesc", quoted(mon.entry.desc)},
             {"MaxResolution", quoted(mon.entry.maxResolution)},
             {"DPMS", quoted(mon.entry.dpms)},
             {"ProviderName", "\"Generic\""},
             {"InfPath", "\"MONITOR.INF\""},
             {"EDID", mon.edid}});
    section(out, monitor + "\\MODES", {});
    // The monitor's only mode key is named after its maximum resolution.
    section(out, monitor + "\\MODES\\" + mon.entry.maxResolution,
            {{"Mode1", quoted(mon.entry.mode1)}});
    // The built-in current mode, 1024,768 at 16 bits, is one of the kModes entries.
    std::string current = "1024,768", bpp = "16";
    if (facts) {
        current = std::to_string(facts->width) + "," + std::to_string(facts->height);
        bpp = std::to_string(facts->depth);
    }
    section(out, config, {});
    section(out, config + "\\Display", {});
    section(out, config + regpath::kDisplaySettings,
            {{"Resolution", quoted(current)},
             {"BitsPerPixel", quoted(bpp)},
             {"DPILogicalX", "\"96\""},
             {"DPILogicalY", "\"96\""},
             {"DPIPhysicalX", "dword:00000060"}});
    section(out, config + "\\Display\\Fonts",
            {{"fixedfon.fon", "\"vgafix.fon\""}, {"fonts.fon", "\"vgasys.fon\""}});
    return out;
}

}  // namespace

// The built-in machine, with no screen facts.
std::string defaultMachineRegistry() {
    return machine(nullptr);
}

// The machine fitted to the given screen; facts only needs to live for the duration of the call.
std::string machineRegistryFor(const ScreenFacts& facts) {
    return machine(&facts);
}
