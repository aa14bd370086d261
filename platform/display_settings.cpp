/*
 * Puts the display-settings calls over a DisplayBackend and a ModeDefaults. A change becomes a
 * complete ModeRequest through requestFor, goes to the backend and, when persisted, is stored as
 * the default. Mode numbers index a list cached when mode 0 is asked for, and GetDC snapshots the
 * screen so that GetDeviceCaps answers without another backend read.
 */
#include "platform/display_settings.h"

#include "platform/display_registry.h"

namespace {

constexpr DWORD kSizeFields = DM_BITSPERPEL | DM_PELSWIDTH | DM_PELSHEIGHT;

// Width, height and depth are always marked, and DM_DISPLAYFREQUENCY only for a known rate:
// 800x600x16 at rate 0 comes back with the three size bits and dmDisplayFrequency 0.
void fill(DEVMODE& record, const DisplayMode& m) {
    record.dmFields = kSizeFields | (m.rate ? DM_DISPLAYFREQUENCY : 0);
    record.dmPelsWidth = m.width;
    record.dmPelsHeight = m.height;
    record.dmBitsPerPel = m.depth;
    record.dmDisplayFrequency = m.rate;
}

}  // namespace

LONG changeResultCode(ApplyResult result) {
    switch (result) {
        case ApplyResult::Applied:
            return DISP_CHANGE_SUCCESSFUL;
        case ApplyResult::NotStored:
            return DISP_CHANGE_NOTUPDATED;
        case ApplyResult::NeedsRestart:
            return DISP_CHANGE_RESTART;
        case ApplyResult::Failed:
            return DISP_CHANGE_FAILED;
        case ApplyResult::Unsupported:
            return DISP_CHANGE_BADMODE;
        case ApplyResult::BadRequest:
            return DISP_CHANGE_BADFLAGS;
        case ApplyResult::Unknown:
            break;
    }
    // Unknown ends here, and changeResultText shows this value through its default branch.
    return kUnnamedChangeResult;
}

QString changeResultText(LONG code) {
    switch (code) {
        case DISP_CHANGE_SUCCESSFUL:
            return {};
        case DISP_CHANGE_RESTART:
            return QStringLiteral(
                "The computer must be restarted in order for the graphics mode to work");
        case DISP_CHANGE_FAILED:
            return QStringLiteral("The display driver failed the specified graphics mode");
        case DISP_CHANGE_BADMODE:
            return QStringLiteral("The graphics mode is not supported");
        case DISP_CHANGE_NOTUPDATED:
            return QStringLiteral("Unable to write settings to the registry");
        case DISP_CHANGE_BADFLAGS:
            return QStringLiteral("An invalid set of flags was passed");
        default:
            return QStringLiteral("Unknown return code!");
    }
}

DisplaySettings::DisplaySettings(DisplayBackend& backend, ModeDefaults& defaults)
    : backend_(backend), defaults_(&defaults) {}

// owned_ is declared before defaults_, so it holds the object when defaults_ takes its address; a
// move carries both, and the heap object stays where defaults_ points.
DisplaySettings::DisplaySettings(DisplayBackend& backend, RegStore& store)
    : backend_(backend),
      owned_(std::make_unique<RegistryModeDefaults>(store)),
      defaults_(owned_.get()) {}

DisplaySettings::~DisplaySettings() = default;
DisplaySettings::DisplaySettings(DisplaySettings&&) noexcept = default;

BOOL DisplaySettings::EnumDisplaySettingsA(const char* device, DWORD modeNum, DEVMODE* mode) {
    if (device || !mode) return 0;
    if (modeNum == ENUM_CURRENT_SETTINGS) {
        fill(*mode, backend_.screen().mode);
        return 1;
    }
    // Mode 0 starts an enumeration: read afresh so that modes added or taken
    // away since the last one are seen.
    if (modeNum == 0) enumerated_ = backend_.modes();
    // Any number above 0 before mode 0 was ever asked for meets an empty list and answers 0.
    if (modeNum >= enumerated_.size()) return 0;
    fill(*mode, enumerated_[modeNum]);
    return 1;
}

LONG DisplaySettings::ChangeDisplaySettingsA(DEVMODE* mode, DWORD flags) {
    if (!mode) return DISP_CHANGE_BADMODE;
    if (flags & ~CDS_UPDATEREGISTRY) return DISP_CHANGE_BADFLAGS;
    const ModeRequest request = requestFor(*mode, flags);
    ApplyResult result = backend_.apply(request);
    // Only an applied change is stored, and only its size and depth. A failed store turns success
    // into DISP_CHANGE_NOTUPDATED although the screen has changed.
    if (result == ApplyResult::Applied && request.persist &&
        !defaults_->storeDefault({request.width, request.height, request.depth}))
        result = ApplyResult::NotStored;
    return changeResultCode(result);
}

ModeRequest DisplaySettings::requestFor(const DEVMODE& mode, DWORD flags) {
    ModeRequest request{mode.dmPelsWidth, mode.dmPelsHeight, mode.dmBitsPerPel, {}, {}, false};
    // The screen is read only when a size field is missing: DM_PELSWIDTH | DM_PELSHEIGHT at
    // 800x600 while the screen shows 1024x768x16 gives 800x600x16.
    if ((mode.dmFields & kSizeFields) != kSizeFields) {
        const DisplayMode now = backend_.screen().mode;
        if (!(mode.dmFields & DM_PELSWIDTH)) request.width = now.width;
        if (!(mode.dmFields & DM_PELSHEIGHT)) request.height = now.height;
        if (!(mode.dmFields & DM_BITSPERPEL)) request.depth = now.depth;
    }
    // A rate of 0 counts as not given even with DM_DISPLAYFREQUENCY set.
    if ((mode.dmFields & DM_DISPLAYFREQUENCY) && mode.dmDisplayFrequency != 0)
        request.rate = RateChoice::exactly(mode.dmDisplayFrequency);
    else
        request.rate = RateChoice::fromText(
            defaults_->refreshRate(request.depth, request.width, request.height));
    request.ranges = defaults_->monitorRanges();
    request.persist = (flags & CDS_UPDATEREGISTRY) != 0;
    return request;
}

int DisplaySettings::GetSystemMetrics(int index) {
    switch (index) {
        case SM_CXSCREEN:
            return static_cast<int>(backend_.screen().mode.width);
        case SM_CYSCREEN:
            return static_cast<int>(backend_.screen().mode.height);
        default:
            return 0;
    }
}

// Every context is the same handle, the counter's address; each call overwrites the snapshot, so
// all open contexts answer from the latest one.
HDC DisplaySettings::GetDC(HWND) {
    opened_ = backend_.screen();
    ++open_;
    return &open_;
}

int DisplaySettings::ReleaseDC(HWND, HDC dc) {
    // A foreign handle or a release beyond the count answers 0 and leaves the count as it is.
    if (dc != &open_ || open_ == 0) return 0;
    --open_;
    return 1;
}

int DisplaySettings::GetDeviceCaps(HDC dc, int index) {
    if (dc != &open_) return 0;
    switch (index) {
        case BITSPIXEL:
            return static_cast<int>(opened_.mode.depth);
        case PLANES:
            return opened_.planes;
        case LOGPIXELSX:
            return opened_.dpiX;
        case LOGPIXELSY:
            return opened_.dpiY;
        default:
            return 0;
    }
}
