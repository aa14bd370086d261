// The display-settings calls over a backend: result codes and their words,
// the numbered enumeration, and what never reaches the backend.
#include "platform/display_settings.h"

#include <gtest/gtest.h>

#include <tuple>
#include <utility>
#include <vector>

#include "tests/support/fixed_mode_defaults.h"

namespace {

// A backend that lists what the test gives it and notes what it is asked.
class ListBackend : public DisplayBackend {
  public:
    // What modes() returns, handed out again at each call.
    std::vector<DisplayMode> listed;
    // The screen's mode, then planes and the horizontal and vertical dots per inch, as
    // ContextsAndCapsOfTheScreenNow reads them back.
    ScreenState now{{1024, 768, 16, 60}, 1, 96, 96};
    // What apply returns for every request.
    ApplyResult answer = ApplyResult::Applied;
    // Every request apply received, in order.
    std::vector<ModeRequest> applied;
    // Calls of modes(); tests use it to show that enumeration lists modes only at mode 0.
    int listings = 0;
    // Calls of screen(), which AContextReadsTheScreenOnce counts.
    int screenReads = 0;

    std::vector<DisplayMode> modes() override {
        ++listings;
        return listed;
    }
    ScreenState screen() override {
        ++screenReads;
        return now;
    }
    ApplyResult apply(const ModeRequest& request) override {
        applied.push_back(request);
        return answer;
    }
};

// What a request names, in one comparable value.
auto named(const ModeRequest& r) {
    // Leaves out the ranges, so requests compare by what the record, the flags and the rate entry
    // decide.
    return std::tuple(r.width, r.height, r.depth, r.rate, r.persist);
}

// Each backend result goes through a real ChangeDisplaySettingsA call and must come out as its
// code, and that code must have its text; Unknown gets kUnnamedChangeResult. Codes outside the
// table, such as 2, -5 and INT32_MAX, share the unknown text.
TEST(DisplaySettings, EachBackendResultHasItsCodeAndWords) {
    const std::tuple<ApplyResult, LONG, QString> cases[] = {
        {ApplyResult::Applied, DISP_CHANGE_SUCCESSFUL, ""},
        {ApplyResult::NeedsRestart, DISP_CHANGE_RESTART,
         "The computer must be restarted in order for the graphics mode to work"},
        {ApplyResult::Failed, DISP_CHANGE_FAILED,
         "The display driver failed the specified graphics mode"},
        {ApplyResult::Unsupported, DISP_CHANGE_BADMODE, "The graphics mode is not supported"},
        {ApplyResult::NotStored, DISP_CHANGE_NOTUPDATED,
         "Unable to write settings to the registry"},
        {ApplyResult::BadRequest, DISP_CHANGE_BADFLAGS, "An invalid set of flags was passed"},
        {ApplyResult::Unknown, kUnnamedChangeResult, "Unknown return code!"},
    };
    ListBackend backend;
    FixedModeDefaults defaults;
    DisplaySettings settings(backend, defaults);
    for (const auto& [result, code, text] : cases) {
        SCOPED_TRACE(code);
        backend.answer = result;
        // The record's first five fields are dmFields, width, height, depth and frequency; the
        // frequency bit is not set.
        DEVMODE m{DM_PELSWIDTH | DM_PELSHEIGHT | DM_BITSPERPEL, 800, 600, 32, 0};
        EXPECT_EQ(settings.ChangeDisplaySettingsA(&m, 0), code);
        EXPECT_EQ(changeResultText(code), text);
    }
    for (LONG other : {2, -5, INT32_MAX})
        EXPECT_EQ(changeResultText(other), "Unknown return code!");
}

// Mode 0 reads the backend's list and keeps it, and higher numbers index that kept list. A list
// changed in between shows only at the next mode 0, and listings stays 1 until then.
TEST(DisplaySettings, NumbersCountInTheListReadAtModeZero) {
    ListBackend backend;
    backend.listed = {{640, 480, 8, 60}, {800, 600, 16, 0}};
    FixedModeDefaults defaults;
    DisplaySettings settings(backend, defaults);
    DEVMODE m;
    // Nothing is listed before an enumeration starts.
    EXPECT_EQ(settings.EnumDisplaySettingsA(nullptr, 1, &m), 0);
    ASSERT_NE(settings.EnumDisplaySettingsA(nullptr, 0, &m), 0);
    EXPECT_EQ(std::tuple(m.dmPelsWidth, m.dmPelsHeight, m.dmBitsPerPel, m.dmDisplayFrequency),
              std::tuple(640u, 480u, 8u, 60u));
    // DM_DISPLAYFREQUENCY is set only when the listed rate is nonzero: 60 sets it, and the 800 x
    // 600 mode's 0 leaves it out.
    EXPECT_EQ(m.dmFields, DM_PELSWIDTH | DM_PELSHEIGHT | DM_BITSPERPEL | DM_DISPLAYFREQUENCY);
    // A change of the backend's list shows at the next mode 0 only.
    backend.listed = {{1280, 1024, 32, 0}};
    ASSERT_NE(settings.EnumDisplaySettingsA(nullptr, 1, &m), 0);
    EXPECT_EQ(std::tuple(m.dmPelsWidth, m.dmFields),
              std::tuple(800u, DM_PELSWIDTH | DM_PELSHEIGHT | DM_BITSPERPEL));
    // Index 2 is past the two kept modes.
    EXPECT_EQ(settings.EnumDisplaySettingsA(nullptr, 2, &m), 0);
    EXPECT_EQ(backend.listings, 1);
    ASSERT_NE(settings.EnumDisplaySettingsA(nullptr, 0, &m), 0);
    EXPECT_EQ(m.dmPelsWidth, 1280u);
    // The new list has one mode, so index 1 now ends it.
    EXPECT_EQ(settings.EnumDisplaySettingsA(nullptr, 1, &m), 0);
    // Only the null device is listed, and a null record gives 0.
    EXPECT_EQ(settings.EnumDisplaySettingsA("\\\\.\\DISPLAY2", 0, &m), 0);
    EXPECT_EQ(settings.EnumDisplaySettingsA(nullptr, 0, nullptr), 0);
}

TEST(DisplaySettings, BadFlagsAndNoRecordNeverReachTheBackend) {
    ListBackend backend;
    FixedModeDefaults defaults;
    DisplaySettings settings(backend, defaults);
    DEVMODE m{DM_PELSWIDTH | DM_PELSHEIGHT | DM_BITSPERPEL, 800, 600, 32, 0};
    // Flag values other than 0 and CDS_UPDATEREGISTRY, alone or mixed with it, give
    // DISP_CHANGE_BADFLAGS, and no record gives DISP_CHANGE_BADMODE; neither calls apply.
    EXPECT_EQ(settings.ChangeDisplaySettingsA(&m, 2), DISP_CHANGE_BADFLAGS);
    EXPECT_EQ(settings.ChangeDisplaySettingsA(&m, CDS_UPDATEREGISTRY | 4), DISP_CHANGE_BADFLAGS);
    EXPECT_EQ(settings.ChangeDisplaySettingsA(nullptr, 0), DISP_CHANGE_BADMODE);
    EXPECT_TRUE(backend.applied.empty());
    // The flag becomes the request's "keep it"; a frequency the field mask
    // leaves out is not asked for.
    m.dmDisplayFrequency = 85;
    EXPECT_EQ(settings.ChangeDisplaySettingsA(&m, CDS_UPDATEREGISTRY), DISP_CHANGE_SUCCESSFUL);
    EXPECT_EQ(settings.ChangeDisplaySettingsA(&m, 0), DISP_CHANGE_SUCCESSFUL);
    ASSERT_EQ(backend.applied.size(), 2u);
    // Both requests carry the driver default, since the defaults have no entry for 800 x 600 at 32
    // bits and the 85 is masked out; only persist differs.
    EXPECT_EQ(named(backend.applied[0]),
              std::tuple(800u, 600u, 32u, RateChoice::driverDefault(), true));
    EXPECT_EQ(named(backend.applied[1]),
              std::tuple(800u, 600u, 32u, RateChoice::driverDefault(), false));
}

// The rate each RefreshRate text asks for, read above the backends.
TEST(DisplaySettings, TheDriverEntrysRateReachesTheBackendResolved) {
    // Empty text, 0, negatives other than -1 and non-numeric text all mean the driver default, and
    // -1 is optimal. A leading blank is skipped and decimals are kept.
    const std::pair<QString, RateChoice> cases[] = {
        {"", RateChoice::driverDefault()},     {"0", RateChoice::driverDefault()},
        {"-1", RateChoice::optimal()},         {"85", RateChoice::exactly(85)},
        {"59.94", RateChoice::exactly(59.94)}, {"-5", RateChoice::driverDefault()},
        {"fast", RateChoice::driverDefault()}, {" 75", RateChoice::exactly(75)},
    };
    ListBackend backend;
    FixedModeDefaults defaults;
    defaults.ranges = parseMonitorRanges("30-70,50-120,+,+");
    DisplaySettings settings(backend, defaults);
    for (const auto& [text, rate] : cases) {
        SCOPED_TRACE(text.toStdString());
        // The same defaults object is changed each round, and the settings built before it see the
        // new entry.
        defaults.rates[{16, 1024, 768}] = text;
        DEVMODE m{DM_PELSWIDTH | DM_PELSHEIGHT | DM_BITSPERPEL, 1024, 768, 16, 0};
        ASSERT_EQ(settings.ChangeDisplaySettingsA(&m, 0), DISP_CHANGE_SUCCESSFUL);
        EXPECT_EQ(backend.applied.back().rate, rate);
        // Each request carries the defaults' monitor ranges, here vMax 120 from "50-120".
        ASSERT_TRUE(backend.applied.back().ranges);
        EXPECT_EQ(backend.applied.back().ranges->vMax, 120);
    }
    // Another depth's entry is not this one's.
    DEVMODE other{DM_PELSWIDTH | DM_PELSHEIGHT | DM_BITSPERPEL, 1024, 768, 32, 0};
    // The entry is keyed by depth, so 32 bits finds none.
    settings.ChangeDisplaySettingsA(&other, 0);
    EXPECT_EQ(backend.applied.back().rate, RateChoice::driverDefault());
    // A rate the record names wins over the entry's.
    DEVMODE rated{DM_PELSWIDTH | DM_PELSHEIGHT | DM_BITSPERPEL | DM_DISPLAYFREQUENCY, 1024, 768, 16,
                  72};
    // 72 wins even though the 16-bit entry last set is " 75".
    settings.ChangeDisplaySettingsA(&rated, 0);
    EXPECT_EQ(backend.applied.back().rate, RateChoice::exactly(72));
}

// The default mode is kept in one place, once the change took place.
TEST(DisplaySettings, TheDefaultIsStoredOnlyAfterASwitchThatTookPlace) {
    ListBackend backend;
    FixedModeDefaults defaults;
    DisplaySettings settings(backend, defaults);
    DEVMODE m{DM_PELSWIDTH | DM_PELSHEIGHT | DM_BITSPERPEL, 800, 600, 32, 0};
    EXPECT_EQ(settings.ChangeDisplaySettingsA(&m, 0), DISP_CHANGE_SUCCESSFUL);
    EXPECT_TRUE(defaults.stored.empty());
    EXPECT_EQ(settings.ChangeDisplaySettingsA(&m, CDS_UPDATEREGISTRY), DISP_CHANGE_SUCCESSFUL);
    EXPECT_EQ(defaults.stored, (std::vector<StoredDisplayMode>{{800, 600, 32}}));
    backend.answer = ApplyResult::Unsupported;
    EXPECT_EQ(settings.ChangeDisplaySettingsA(&m, CDS_UPDATEREGISTRY), DISP_CHANGE_BADMODE);
    EXPECT_EQ(defaults.stored.size(), 1u);
    backend.answer = ApplyResult::Applied;
    defaults.refuseStore = true;
    EXPECT_EQ(settings.ChangeDisplaySettingsA(&m, CDS_UPDATEREGISTRY), DISP_CHANGE_NOTUPDATED);
}

// ENUM_CURRENT_SETTINGS reads screen(), never modes(), and reports the screen's rate with
// DM_DISPLAYFREQUENCY set.
TEST(DisplaySettings, TheCurrentSettingsAreTheScreensModeWithItsRate) {
    ListBackend backend;
    backend.now = {{1280, 1024, 32, 75}, 1, 96, 96};
    FixedModeDefaults defaults;
    DisplaySettings settings(backend, defaults);
    DEVMODE m;
    ASSERT_NE(settings.EnumDisplaySettingsA(nullptr, ENUM_CURRENT_SETTINGS, &m), 0);
    EXPECT_EQ(std::tuple(m.dmPelsWidth, m.dmPelsHeight, m.dmBitsPerPel, m.dmDisplayFrequency),
              std::tuple(1280u, 1024u, 32u, 75u));
    EXPECT_TRUE(m.dmFields & DM_DISPLAYFREQUENCY);
    EXPECT_EQ(backend.listings, 0);
}

// GetDC opens a context, and ReleaseDC closes it and returns 1. A second release of the same
// context returns 0 and leaves the count at 0. ScreenContext opens one more context for its scope,
// and screen metrics come from the screen's mode.
TEST(DisplaySettings, ContextsAndCapsOfTheScreenNow) {
    ListBackend backend;
    backend.now = {{1280, 1024, 8, 0}, 4, 120, 72};
    FixedModeDefaults defaults;
    DisplaySettings settings(backend, defaults);
    HDC dc = settings.GetDC(nullptr);
    // 8 bits over 4 planes make 32.
    EXPECT_EQ(settings.GetDeviceCaps(dc, BITSPIXEL) * settings.GetDeviceCaps(dc, PLANES), 32);
    EXPECT_EQ(
        std::pair(settings.GetDeviceCaps(dc, LOGPIXELSX), settings.GetDeviceCaps(dc, LOGPIXELSY)),
        std::pair(120, 72));
    EXPECT_EQ(settings.GetDeviceCaps(nullptr, BITSPIXEL), 0);
    EXPECT_EQ(
        std::pair(settings.GetSystemMetrics(SM_CXSCREEN), settings.GetSystemMetrics(SM_CYSCREEN)),
        std::pair(1280, 1024));
    {
        ScreenContext guard(settings);
        EXPECT_EQ(settings.openContexts(), 2);
    }
    EXPECT_EQ(settings.openContexts(), 1);
    EXPECT_EQ(settings.ReleaseDC(nullptr, dc), 1);
    EXPECT_EQ(settings.ReleaseDC(nullptr, dc), 0);
    EXPECT_EQ(settings.openContexts(), 0);
}

// On a real server each read of the screen is a round trip: a context reads
// it once, and answers as the screen was when it was opened.
TEST(DisplaySettings, AContextReadsTheScreenOnce) {
    ListBackend backend;
    FixedModeDefaults defaults;
    DisplaySettings settings(backend, defaults);
    ScreenContext guard(settings);
    backend.now = {{800, 600, 32, 75}, 1, 72, 72};
    EXPECT_EQ(guard.caps(BITSPIXEL), 16);
    EXPECT_EQ(guard.caps(LOGPIXELSY), 96);
    EXPECT_EQ(guard.caps(PLANES), 1);
    EXPECT_EQ(backend.screenReads, 1);
    EXPECT_EQ(settings.GetSystemMetrics(SM_CXSCREEN), 800);
}

}  // namespace
