#pragma once
// Switching the display mode from the driver page's two lists: the lists
// themselves, the interim step for the current mode, confirm-and-revert, the
// result messages and the safe mode.
#include <QString>
#include <QStringList>
#include <Qt>

#include "platform/display_settings.h"

// What the switcher asks and tells the user; modal, one at a time.
class ModeDialogs {
  public:
    virtual ~ModeDialogs() = default;
    // "Keep this setting?" while the new mode is on the screen; true keeps it.
    // Unanswered for a while, it answers false by itself.
    virtual bool keepNewMode() = 0;
    // A code other than DISP_CHANGE_SUCCESSFUL, in words.
    virtual void showResult(LONG code) = 0;
};

// The items of the resolution and depth lists and what is selected in them.
struct ModeLists {
    QStringList resolutions, depths;  // in text order, letter case ignored; each once
    int resolution = -1, depth = -1;  // -1: nothing selected
};

struct SwitchOptions {
    bool confirm = true;       // ask before keeping a new mode
    bool makeDefault = false;  // store it as the default; never the interim step
};

class ModeSwitcher {
  public:
    ModeSwitcher(DisplaySettings& display, ModeDialogs& dialogs);

    // Every resolution and every depth the driver lists, nothing selected.
    ModeLists supportedModes();
    // The same with the screen's mode selected; where a list lacks it, its
    // last item.
    ModeLists currentModes();

    // The mode the texts picked in the lists stand for ("1024 × 768",
    // "16 bpp"; empty with nothing picked), read by the number rule.
    struct Picked {
        int width, height, depth;
        friend bool operator==(const Picked&, const Picked&) = default;
    };
    static Picked readPicked(const QString& resolution, const QString& depth);
    // Asking for the mode the screen has goes through 640 × 480 first. A
    // failed change is shown and ends the operation, back at the mode before
    // when the interim step was taken; a kept one may be declined, and then
    // the mode before, at its rate, is asked for once more. Nothing is asked
    // where the compositor asks itself about a change kept as the default.
    void setResolution(int width, int height, int depth, const SwitchOptions& options);

    // Down to 640 × 480, or to 800 × 600 when the screen is 640 wide already
    // or 640 × 480 is refused, at the present depth; shows nothing. The code
    // of the last change.
    LONG safeMode();
    // Ctrl and Alt with F9 (virtual key 0x78); Shift may join. X servers keep
    // Ctrl+Alt+F9 for themselves, so there it takes Ctrl+Shift+Alt+F9.
    static bool isSafeModeKey(int virtualKey, Qt::KeyboardModifiers modifiers);

  private:
    int screenDepth();
    DEVMODE modeRequest();
    // The mode on the screen now, with its rate where it is known.
    DEVMODE currentMode();
    // Back to `before`, at its rate.
    LONG restore(const DEVMODE& before, DWORD flags);
    LONG change(DEVMODE& request, int width, int height, int depth, DWORD flags);
    void report(LONG code);

    DisplaySettings& display_;
    ModeDialogs& dialogs_;
};
