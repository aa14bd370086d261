#pragma once
// Display settings and screen facts, with the calling conventions the mode
// switching and monitor pages were written against.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>

class RegStore;
class QString;

using DWORD = std::uint32_t;
using LONG = std::int32_t;
using BOOL = int;

inline constexpr DWORD DM_BITSPERPEL = 0x00040000;
inline constexpr DWORD DM_PELSWIDTH = 0x00080000;
inline constexpr DWORD DM_PELSHEIGHT = 0x00100000;
inline constexpr DWORD DM_DISPLAYFREQUENCY = 0x00400000;

inline constexpr DWORD CDS_UPDATEREGISTRY = 1;

inline constexpr LONG DISP_CHANGE_SUCCESSFUL = 0;
inline constexpr LONG DISP_CHANGE_RESTART = 1;
inline constexpr LONG DISP_CHANGE_FAILED = -1;
inline constexpr LONG DISP_CHANGE_BADMODE = -2;
inline constexpr LONG DISP_CHANGE_NOTUPDATED = -3;
inline constexpr LONG DISP_CHANGE_BADFLAGS = -4;

inline constexpr int SM_CXSCREEN = 0;
inline constexpr int SM_CYSCREEN = 1;

inline constexpr int BITSPIXEL = 12;
inline constexpr int PLANES = 14;
inline constexpr int LOGPIXELSX = 88;
inline constexpr int LOGPIXELSY = 90;

struct DEVMODE {
    DWORD dmFields = 0;
    DWORD dmPelsWidth = 0;
    DWORD dmPelsHeight = 0;
    DWORD dmBitsPerPel = 0;
    DWORD dmDisplayFrequency = 0;
};

using HDC = void*;
using HWND = void*;

class IDisplay {
  public:
    virtual ~IDisplay() = default;
    // Non-zero while modeNum names a mode; device must be null (the screen
    // the program runs on).
    virtual BOOL EnumDisplaySettingsA(const char* device, DWORD modeNum, DEVMODE* mode) = 0;
    // Fields that dmFields leaves out keep their current values. Flags other
    // than 0 and CDS_UPDATEREGISTRY answer DISP_CHANGE_BADFLAGS, a null
    // record DISP_CHANGE_BADMODE; neither changes anything.
    virtual LONG ChangeDisplaySettingsA(DEVMODE* mode, DWORD flags) = 0;
    virtual int GetSystemMetrics(int index) = 0;
    virtual HDC GetDC(HWND window) = 0;
    virtual int ReleaseDC(HWND window, HDC dc) = 0;
    virtual int GetDeviceCaps(HDC dc, int index) = 0;
};

// The default mode kept in the store, HKEY_CURRENT_CONFIG\Display\Settings:
// "Resolution" = "W,H", "BitsPerPixel" = "D".
struct StoredDisplayMode {
    DWORD width = 0, height = 0, depth = 0;
};
// Empty when the key or a value is missing, or a value does not read as a
// positive number ("W,H" / "D").
std::optional<StoredDisplayMode> readStoredDisplayMode(RegStore& store);
// False when the store refuses the write.
bool writeStoredDisplayMode(RegStore& store, const StoredDisplayMode& mode);
// A positive decimal number of plain digits (no sign, no blanks) that fits in
// a DWORD; "width,height" is two of them joined by one comma.
std::optional<DWORD> parseDisplayNumber(const QString& text);
std::optional<std::pair<DWORD, DWORD>> parseResolutionKey(const QString& text);

// The XRandR backend when the program draws on an X11 display with RandR 1.2
// or newer, or on a Wayland session that offers an X display (XWayland); the
// simulated one that follows the registry's driver modes where there is no
// real screen (offscreen, minimal); a read-only one on any other screen.
std::unique_ptr<IDisplay> makeDisplay(RegStore& store);
// The text a new store starts with: where makeDisplay would drive a real
// screen, the default machine fitted to that screen; else the built-in one.
std::string firstStartMachine();
