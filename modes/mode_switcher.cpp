#include "modes/mode_switcher.h"

#include "modes/screen_mode.h"

namespace {

constexpr int kF9 = 0x78;

int compareText(const QString& a, const QString& b) {
    return QString::compare(a, b, Qt::CaseInsensitive);
}

// Text order by the characters, not the locale. The list is sorted, so an
// item equal to the text would be met before the first greater one.
void addSorted(QStringList& list, const QString& text) {
    qsizetype at = 0;
    for (; at < list.size(); ++at) {
        const int order = compareText(list[at], text);
        if (order == 0) return;
        if (order > 0) break;
    }
    list.insert(at, text);
}

// The item equal to the text, else the last one; -1 in an empty list.
int indexOrLast(const QStringList& list, const QString& text) {
    for (qsizetype i = 0; i < list.size(); ++i)
        if (compareText(list[i], text) == 0) return int(i);
    return int(list.size()) - 1;
}

QString beforeFirstBlank(const QString& text) {
    const qsizetype blank = text.indexOf(u' ');
    return blank < 0 ? text : text.left(blank);
}

}  // namespace

ModeSwitcher::ModeSwitcher(DisplaySettings& display, ModeDialogs& dialogs)
    : display_(display), dialogs_(dialogs) {}

ModeLists ModeSwitcher::supportedModes() {
    ModeLists lists;
    DEVMODE mode;
    for (DWORD i = 0; display_.EnumDisplaySettingsA(nullptr, i, &mode); ++i) {
        addSorted(lists.resolutions, resolutionText(mode.dmPelsWidth, mode.dmPelsHeight));
        addSorted(lists.depths, depthText(mode.dmBitsPerPel));
    }
    return lists;
}

ModeLists ModeSwitcher::currentModes() {
    const int depth = screenDepth();
    ModeLists lists = supportedModes();
    lists.resolution =
        indexOrLast(lists.resolutions, resolutionText(display_.GetSystemMetrics(SM_CXSCREEN),
                                                      display_.GetSystemMetrics(SM_CYSCREEN)));
    lists.depth = indexOrLast(lists.depths, depthText(depth));
    return lists;
}

ModeSwitcher::Picked ModeSwitcher::readPicked(const QString& resolution, const QString& depth) {
    const qsizetype times = resolution.indexOf(QChar(0x00D7));
    const int height = times < 0 ? 0 : readModeNumber(resolution.mid(times + 1));
    const int width =
        readModeNumber(beforeFirstBlank(times < 0 ? resolution : resolution.left(times)));
    return {width, height, readModeNumber(beforeFirstBlank(depth))};
}

void ModeSwitcher::setResolution(int width, int height, int depth, const SwitchOptions& options) {
    // The mode before, its rate too: a revert to the same size at the
    // driver entry's rate would keep a new rate on the screen.
    const DEVMODE before = currentMode();
    DEVMODE request = modeRequest();
    const int oldWidth = int(before.dmPelsWidth), oldHeight = int(before.dmPelsHeight);
    const int oldDepth = int(before.dmBitsPerPel);

    // Asking for the mode the screen already has makes the driver apply it
    // afresh, so that new refresh rates take effect.
    bool stepped = false;
    if (oldWidth == width && oldHeight == height && oldDepth == depth) {
        const LONG step = change(request, 640, 480, oldDepth, 0);
        report(step);
        stepped = step == DISP_CHANGE_SUCCESSFUL;
    }

    const DWORD flags = options.makeDefault ? CDS_UPDATEREGISTRY : 0;
    const LONG result = change(request, width, height, depth, flags);
    report(result);
    if (result != DISP_CHANGE_SUCCESSFUL) {
        // A refusal must not leave the interim 640 × 480 behind.
        if (stepped) restore(before, 0);
        return;
    }
    // Where the compositor asks about a change kept as the default, a second
    // question would only repeat it.
    if (!options.confirm || (flags && display_.confirmsDefaultChanges()) || dialogs_.keepNewMode())
        return;
    report(restore(before, flags));
}

LONG ModeSwitcher::safeMode() {
    const int depth = screenDepth();
    DEVMODE request = modeRequest();
    // Nothing is shown: the user may not be able to see the screen.
    if (display_.GetSystemMetrics(SM_CXSCREEN) != 640) {
        const LONG result = change(request, 640, 480, depth, 0);
        if (result == DISP_CHANGE_SUCCESSFUL) return result;
    }
    return change(request, 800, 600, depth, 0);
}

bool ModeSwitcher::isSafeModeKey(int virtualKey, Qt::KeyboardModifiers modifiers) {
    return virtualKey == kF9 && (modifiers & Qt::ControlModifier) && (modifiers & Qt::AltModifier);
}

int ModeSwitcher::screenDepth() {
    ScreenContext dc(display_);
    return dc.caps(BITSPIXEL) * dc.caps(PLANES);
}

DEVMODE ModeSwitcher::currentMode() {
    DEVMODE mode;
    mode.dmPelsWidth = DWORD(display_.GetSystemMetrics(SM_CXSCREEN));
    mode.dmPelsHeight = DWORD(display_.GetSystemMetrics(SM_CYSCREEN));
    mode.dmBitsPerPel = DWORD(screenDepth());
    DEVMODE shown;
    if (display_.EnumDisplaySettingsA(nullptr, ENUM_CURRENT_SETTINGS, &shown) &&
        shown.dmPelsWidth == mode.dmPelsWidth && shown.dmPelsHeight == mode.dmPelsHeight)
        mode.dmDisplayFrequency = shown.dmDisplayFrequency;
    return mode;
}

LONG ModeSwitcher::restore(const DEVMODE& before, DWORD flags) {
    DEVMODE request = before;
    request.dmFields = DM_BITSPERPEL | DM_PELSWIDTH | DM_PELSHEIGHT |
                       (before.dmDisplayFrequency ? DM_DISPLAYFREQUENCY : 0);
    return display_.ChangeDisplaySettingsA(&request, flags);
}

DEVMODE ModeSwitcher::modeRequest() {
    DEVMODE request;
    // Only the record's filling matters here, not whether a mode 0 exists.
    display_.EnumDisplaySettingsA(nullptr, 0, &request);
    request.dmFields = DM_BITSPERPEL | DM_PELSWIDTH | DM_PELSHEIGHT;
    return request;
}

LONG ModeSwitcher::change(DEVMODE& request, int width, int height, int depth, DWORD flags) {
    request.dmPelsWidth = static_cast<DWORD>(width);
    request.dmPelsHeight = static_cast<DWORD>(height);
    request.dmBitsPerPel = static_cast<DWORD>(depth);
    return display_.ChangeDisplaySettingsA(&request, flags);
}

void ModeSwitcher::report(LONG code) {
    if (code != DISP_CHANGE_SUCCESSFUL) dialogs_.showResult(code);
}
