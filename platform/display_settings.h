#pragma once
// The display-settings calls the mode and monitor pages were written
// against, kept in one place over whichever backend drives the screen: modes
// listed by number, changes answered with DISP_CHANGE_* codes, and the
// screen's capabilities read through a device context.
#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/display_backend.h"
#include "platform/mode_defaults.h"

class RegStore;

using DWORD = std::uint32_t;
using LONG = std::int32_t;
using BOOL = int;

inline constexpr DWORD DM_BITSPERPEL = 0x00040000;
inline constexpr DWORD DM_PELSWIDTH = 0x00080000;
inline constexpr DWORD DM_PELSHEIGHT = 0x00100000;
inline constexpr DWORD DM_DISPLAYFREQUENCY = 0x00400000;

inline constexpr DWORD CDS_UPDATEREGISTRY = 1;

// The mode number that asks for the mode on the screen now.
inline constexpr DWORD ENUM_CURRENT_SETTINGS = DWORD(-1);

inline constexpr LONG DISP_CHANGE_SUCCESSFUL = 0;
inline constexpr LONG DISP_CHANGE_RESTART = 1;
inline constexpr LONG DISP_CHANGE_FAILED = -1;
inline constexpr LONG DISP_CHANGE_BADMODE = -2;
inline constexpr LONG DISP_CHANGE_NOTUPDATED = -3;
inline constexpr LONG DISP_CHANGE_BADFLAGS = -4;
// What a backend's unnamed answer becomes: no code of the table.
inline constexpr LONG kUnnamedChangeResult = INT32_MIN;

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

// The code a change answers for a backend's result.
LONG changeResultCode(ApplyResult result);
// The words shown for a code; empty for DISP_CHANGE_SUCCESSFUL.
QString changeResultText(LONG code);

class DisplaySettings {
  public:
    // The rates, ranges and default mode of `defaults`, which must outlive
    // this object.
    DisplaySettings(DisplayBackend& backend, ModeDefaults& defaults);
    // Those of the store's own entries.
    DisplaySettings(DisplayBackend& backend, RegStore& store);
    ~DisplaySettings();
    DisplaySettings(DisplaySettings&&) noexcept;
    DisplaySettings& operator=(DisplaySettings&&) = delete;

    // Non-zero while modeNum names a mode of the list read when mode 0 was
    // asked for; device must be null (the screen the program runs on).
    // ENUM_CURRENT_SETTINGS gives the mode on the screen now, its rate too
    // where the backend knows it.
    BOOL EnumDisplaySettingsA(const char* device, DWORD modeNum, DEVMODE* mode);
    // Fields that dmFields leaves out keep their current values. A rate the
    // record names (DM_DISPLAYFREQUENCY, non-zero) is asked for as it is;
    // otherwise the driver entry's RefreshRate for that size and depth
    // decides. Every change carries the monitor's ranges. Flags other than 0
    // and CDS_UPDATEREGISTRY answer DISP_CHANGE_BADFLAGS, a null record
    // DISP_CHANGE_BADMODE; neither reaches the backend. With
    // CDS_UPDATEREGISTRY a change that took place is stored as the default
    // mode (DISP_CHANGE_NOTUPDATED when that write fails).
    LONG ChangeDisplaySettingsA(DEVMODE* mode, DWORD flags);
    // The complete request a change makes, as sent to the backend.
    ModeRequest requestFor(const DEVMODE& mode, DWORD flags);
    int GetSystemMetrics(int index);
    // Reads the screen once: each read may be a round trip to the server.
    // An error of the backend passes, and no context is opened.
    HDC GetDC(HWND window);
    int ReleaseDC(HWND window, HDC dc);
    // Answers from the screen as it was when the last context was opened.
    int GetDeviceCaps(HDC dc, int index);

    // The compositor asks on its own whether to keep a change made with
    // CDS_UPDATEREGISTRY, so the program must not ask as well.
    bool confirmsDefaultChanges() { return backend_.confirmsPersistentChanges(); }

    // Contexts handed out and not yet released.
    int openContexts() const { return open_; }

  private:
    DisplayBackend& backend_;
    std::unique_ptr<ModeDefaults> owned_;
    ModeDefaults* defaults_;
    std::vector<DisplayMode> enumerated_;
    ScreenState opened_{};
    int open_ = 0;
};

// A screen context released on every way out of the scope.
class ScreenContext {
  public:
    explicit ScreenContext(DisplaySettings& display)
        : display_(display), dc_(display.GetDC(nullptr)) {}
    ~ScreenContext() {
        if (dc_) display_.ReleaseDC(nullptr, dc_);
    }
    ScreenContext(const ScreenContext&) = delete;
    ScreenContext& operator=(const ScreenContext&) = delete;
    int caps(int index) { return display_.GetDeviceCaps(dc_, index); }

  private:
    DisplaySettings& display_;
    HDC dc_;
};
