#pragma once
// A real screen whose modes the program cannot change (a Wayland session
// without an X display): the screen as it is now, and every change refused.
#include "platform/display.h"

class ReadOnlyDisplay : public IDisplay {
  public:
    // Lists the one mode the primary screen shows; every change answers
    // DISP_CHANGE_FAILED and nothing is stored.
    BOOL EnumDisplaySettingsA(const char* device, DWORD modeNum, DEVMODE* mode) override;
    LONG ChangeDisplaySettingsA(DEVMODE* mode, DWORD flags) override;
    int GetSystemMetrics(int index) override;
    HDC GetDC(HWND window) override;
    int ReleaseDC(HWND window, HDC dc) override;
    int GetDeviceCaps(HDC dc, int index) override;

  private:
    int dcToken_ = 0;
};
