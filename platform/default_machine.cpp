#include "platform/default_machine.h"

#include <initializer_list>
#include <string_view>

namespace {

constexpr std::string_view kClass =
    "HKEY_LOCAL_MACHINE\\System\\CurrentControlSet\\Services\\Class";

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

void section(std::string& out, std::string_view key,
             std::initializer_list<std::pair<std::string_view, std::string_view>> values) {
    out.append("[").append(key).append("]\r\n");
    for (auto [name, data] : values) {
        out.append(name == "@" ? "@" : "\"" + std::string(name) + "\"");
        out.append("=").append(data).append("\r\n");
    }
    out.append("\r\n");
}

}  // namespace

std::string defaultMachineRegistry() {
    std::string out = "REGEDIT4\r\n\r\n";
    const std::string cls(kClass);
    const std::string display = cls + "\\Display\\0000";
    const std::string monitor = cls + "\\Monitor\\0000";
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
    std::string_view depth;
    for (const Mode& m : kModes) {
        std::string depthKey = display + "\\MODES\\" + m.depth;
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
    section(out, monitor,
            {{"DriverDesc", "\"Plug and Play Monitor 17\\\"\""},
             {"MaxResolution", "\"1280,1024\""},
             {"DPMS", "\"1\""},
             {"ProviderName", "\"Generic\""},
             {"InfPath", "\"MONITOR.INF\""},
             {"EDID", kEdid}});
    section(out, monitor + "\\MODES", {});
    section(out, monitor + "\\MODES\\1280,1024", {{"Mode1", "\"30-70,50-120,+,+\""}});
    section(out, "HKEY_CURRENT_CONFIG", {});
    section(out, "HKEY_CURRENT_CONFIG\\Display", {});
    section(out, "HKEY_CURRENT_CONFIG\\Display\\Settings",
            {{"Resolution", "\"1024,768\""},
             {"BitsPerPixel", "\"16\""},
             {"DPILogicalX", "\"96\""},
             {"DPILogicalY", "\"96\""},
             {"DPIPhysicalX", "dword:00000060"}});
    section(out, "HKEY_CURRENT_CONFIG\\Display\\Fonts",
            {{"fixedfon.fon", "\"vgafix.fon\""}, {"fonts.fon", "\"vgasys.fon\""}});
    return out;
}
