// The hot key that drops the screen to a mode every monitor shows.
#include "app/form2.h"
#include "app/kelvane.h"
#include "modes/screen_mode.h"

LONG TForm2::SetSafeMode() {
    IDisplay& display = svc.display;
    const int depth = screenDepth(display);
    DEVMODE request = modeRequest(display);
    // Nothing is shown: the user may not be able to see the screen.
    if (display.GetSystemMetrics(SM_CXSCREEN) != 640) {
        const LONG result = changeMode(display, request, 640, 480, depth, 0);
        if (result == DISP_CHANGE_SUCCESSFUL) return result;
    }
    return changeMode(display, request, 800, 600, depth, 0);
}

void TKelvane::FormKeyDown(int key, Qt::KeyboardModifiers shift) {
    constexpr int kF9 = 0x78;
    if (key == kF9 && (shift & Qt::ControlModifier) && (shift & Qt::AltModifier))
        Form2->SetSafeMode();
}
