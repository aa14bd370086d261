#pragma once
// The display as the first display driver's registry entry describes it: used
// wherever no X server with RandR 1.2 is at hand, and by the window tests.
#include <deque>
#include <optional>
#include <vector>

#include "platform/display.h"

class SimulatedDisplay : public IDisplay {
  public:
    explicit SimulatedDisplay(RegStore& store);

    BOOL EnumDisplaySettingsA(const char* device, DWORD modeNum, DEVMODE* mode) override;
    LONG ChangeDisplaySettingsA(DEVMODE* mode, DWORD flags) override;
    int GetSystemMetrics(int index) override;
    HDC GetDC(HWND window) override;
    int ReleaseDC(HWND window, HDC dc) override;
    int GetDeviceCaps(HDC dc, int index) override;

    // Result codes the next changes answer instead of switching (one each,
    // in order). A scripted 0 switches as a real success would, to the
    // requested mode even when it is not listed, and stores it with
    // CDS_UPDATEREGISTRY; a scripted non-zero code changes nothing.
    std::deque<LONG> scriptedResults;

    struct Change {
        DWORD width, height, depth, fields, flags;
        LONG result;
    };
    // Every change request in order: the record's width, height and depth as
    // passed (whatever dmFields says), its fields and flags, and the answer.
    std::vector<Change> changes;
    // Device contexts handed out and not yet released.
    int openContexts = 0;

    // The mode shown when the store holds no current mode.
    static constexpr DWORD kDefaultWidth = 1024, kDefaultHeight = 768, kDefaultDepth = 16;

    // The listed modes as the store holds them now, in enumeration order:
    // depths in key order, resolutions in key order within each depth.
    std::vector<StoredDisplayMode> readModes() const;
    StoredDisplayMode currentMode() const;

  private:
    bool isListed(const StoredDisplayMode& mode) const;

    RegStore& store_;
    // Filled by mode 0 of an enumeration and used for the mode numbers after it.
    std::vector<StoredDisplayMode> enumerated_;
    // Set by the first successful change; until then the store's default holds.
    std::optional<StoredDisplayMode> current_;
};
