// Applying the mode picked in the lists: interim step, confirmation, revert.
#include <QCheckBox>
#include <QComboBox>

#include "app/form2.h"
#include "app/kelvane.h"
#include "modes/screen_mode.h"
#include "ui/dialogs.h"

namespace {

// Cuts the text at its first space, so "16 bpp" gives "16"; text without a space comes back whole.
QString beforeFirstBlank(const QString& text) {
    const qsizetype blank = text.indexOf(u' ');
    return blank < 0 ? text : text.left(blank);
}

}  // namespace

// Success shows nothing; every other listed code gets its own message and any other code a generic
// one, each shown as an error.
void ShowChangeResult(Services& svc, QWidget* parent, LONG code) {
    QString text;
    switch (code) {
        case DISP_CHANGE_SUCCESSFUL:
            return;
        case DISP_CHANGE_RESTART:
            text = "The computer must be restarted in order for the graphics mode to work";
            break;
        case DISP_CHANGE_FAILED:
            text = "The display driver failed the specified graphics mode";
            break;
        case DISP_CHANGE_BADMODE:
            text = "The graphics mode is not supported";
            break;
        case DISP_CHANGE_NOTUPDATED:
            text = "Unable to write settings to the registry";
            break;
        case DISP_CHANGE_BADFLAGS:
            text = "An invalid set of flags was passed";
            break;
        default:
            text = "Unknown return code!";
            break;
    }
    svc.dialogs.error(parent, text);
}

void TKelvane::SetResolutionClick() {
    // The texts come from the lists, "1024 × 768" and "16 bpp"; nothing
    // selected reads as empty and thus as 0.
    const QString resolution =
        ResolutionBox->currentIndex() < 0 ? QString() : ResolutionBox->currentText();
    const QString depth = HzBox->currentIndex() < 0 ? QString() : HzBox->currentText();
    // U+00D7 is the multiplication sign; in "1024 × 768" the part before it is "1024 ", cut to
    // "1024" for the width. Without the sign the height is 0 and the width comes from the whole
    // text.
    const qsizetype times = resolution.indexOf(QChar(0x00D7));
    const int height = times < 0 ? 0 : readModeNumber(resolution.mid(times + 1));
    const int width =
        readModeNumber(beforeFirstBlank(times < 0 ? resolution : resolution.left(times)));
    Form2->SetResolution(width, height, readModeNumber(beforeFirstBlank(depth)));
    GetMonitorClick();
}

void TKelvane::ResolutionBoxChange() {
    if (Instantswitch->isChecked()) SetResolutionClick();
}

void TForm2::SetResolution(int width, int height, int depth) {
    IDisplay& display = svc.display;
    const int oldWidth = display.GetSystemMetrics(SM_CXSCREEN);
    const int oldHeight = display.GetSystemMetrics(SM_CYSCREEN);
    // The old mode is taken before any change so that a declined switch can ask for it again.
    const int oldDepth = screenDepth(display);
    DEVMODE request = modeRequest(display);

    // Asking for the mode the screen already has makes the driver apply it
    // afresh, so that new refresh rates take effect.
    if (oldWidth == width && oldHeight == height && oldDepth == depth)
        ShowChangeResult(svc, &Kelvane, changeMode(display, request, 640, 480, oldDepth, 0));

    // The interim step always passes no flags; only the requested mode may be stored as the
    // default.
    const DWORD flags = Kelvane.setdefault->isChecked() ? CDS_UPDATEREGISTRY : 0;
    const LONG result = changeMode(display, request, width, height, depth, flags);
    ShowChangeResult(svc, &Kelvane, result);
    // A failure was already reported, so nothing is confirmed or reverted.
    if (result != DISP_CHANGE_SUCCESSFUL) return;
    if (!Kelvane.ConfirmChange->isChecked()) return;
    // Yes keeps the mode; no asks for the old size and depth with the same flags, so a stored
    // default is put back too.
    if (svc.dialogs.confirmYesNo(&Kelvane, "Keep this setting?")) return;
    ShowChangeResult(svc, &Kelvane,
                     changeMode(display, request, oldWidth, oldHeight, oldDepth, flags));
}
