// Facts about the current screen on the monitor page.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>

#include "monitors/screen_facts.h"
#include "tests/support/fixed_mode_defaults.h"
#include "tests/support/harness.h"

namespace {

// The only display mode and the current settings are 1280 x 1024 at 32 bits; the monitor entry has
// no modes key.
const QString kMachine = QStringLiteral(
    "[HKEY_LOCAL_MACHINE\\System\\CurrentControlSet\\Services\\Class\\display\\0000]\n"
    "\"DriverDesc\"=\"Test adapter\"\n"
    "[HKEY_LOCAL_MACHINE\\System\\CurrentControlSet\\Services\\Class\\display\\0000\\DEFAULT]\n"
    "\"drv\"=\"test.drv\"\n"
    "[HKEY_LOCAL_MACHINE\\System\\CurrentControlSet\\Services\\Class\\display\\0000\\MODES\\32\\"
    "1280,1024]\n"
    "[HKEY_LOCAL_MACHINE\\System\\CurrentControlSet\\Services\\Class\\Monitor\\0000]\n"
    "\"DriverDesc\"=\"Test monitor\"\n"
    "[HKEY_CURRENT_CONFIG\\Display\\Settings]\n"
    "\"Resolution\"=\"1280,1024\"\n"
    "\"BitsPerPixel\"=\"32\"\n");

TEST(ScreenFacts, ShownAtStartUpForTheCurrentMode) {
    Harness h;
    h.writeRegistry(kMachine);
    h.start();
    EXPECT_EQ(h.k().curr_res->text(), QString::fromUtf8("Current resolution: 1280 × 1024 × 32"));
    EXPECT_EQ(h.k().Aspectratio->text(), "Aspect ratio: 5 / 4 (non-standard)");
    EXPECT_EQ(h.k().DPIText->text(), QString::fromUtf8("Logical DPI: 96 × 96"));
    // Each screen query must release the device context it opened, so the open count is back at 0
    // once the facts are shown.
    EXPECT_EQ(h.svc->display.openContexts(), 0);
}

TEST(ScreenFacts, AspectRatioOfEachResolution) {
    Harness h;
    h.writeRegistry(kMachine);
    h.start();
    struct Case {
        DWORD width, height, depth;
        const char* aspect;
    };
    // 1050 / 800 is 1.3125 and 1078 / 800 is 1.3475, both counted as 4 / 3, while 1080 / 800 is
    // 1.35 and falls outside. 1448 / 800 is 1.81 and counts as 16 / 9, but 1448 / 1000, 1.448,
    // matches neither band.
    const Case cases[] = {
        {1024, 768, 16, "4 / 3 (standard)"},
        {1600, 1200, 8, "4 / 3 (standard)"},
        {640, 480, 24, "4 / 3 (standard)"},
        {1280, 1024, 32, "5 / 4 (non-standard)"},
        {1920, 1080, 32, "16 / 9 (standard)"},
        {1600, 900, 16, "16 / 9 (standard)"},
        {848, 480, 16, "16 / 9 (standard)"},
        {1600, 1024, 16, "Non standard"},
        {720, 480, 16, "Non standard"},
        {640, 400, 16, "Non standard"},
        {1280, 800, 16, "Non standard"},
        // Near the edges of the bands: 1.3125 and 1.3475 are in, 1.35 is out.
        {1050, 800, 16, "4 / 3 (standard)"},
        {1078, 800, 16, "4 / 3 (standard)"},
        {1080, 800, 16, "Non standard"},
        {1448, 800, 16, "16 / 9 (standard)"},
        {1448, 1000, 16, "Non standard"},
    };
    for (const Case& c : cases) {
        // The scripted display answers each mode change with the next queued result, so one result
        // is queued per change.
        h.display->scriptedResults.push_back(DISP_CHANGE_SUCCESSFUL);
        DEVMODE dm;
        dm.dmFields = DM_BITSPERPEL | DM_PELSWIDTH | DM_PELSHEIGHT;
        dm.dmPelsWidth = c.width;
        dm.dmPelsHeight = c.height;
        dm.dmBitsPerPel = c.depth;
        ASSERT_EQ(h.display->ChangeDisplaySettingsA(&dm, 0), DISP_CHANGE_SUCCESSFUL);
        // The facts are refreshed by calling the monitor page's change handler after the mode
        // change.
        h.k().monitorsChange();
        const QString mode = QString("%1 × %2 × %3").arg(c.width).arg(c.height).arg(c.depth);
        EXPECT_EQ(h.k().curr_res->text(), "Current resolution: " + mode);
        EXPECT_EQ(h.k().Aspectratio->text(), "Aspect ratio: " + QString::fromLatin1(c.aspect))
            << mode.toStdString();
        EXPECT_EQ(h.svc->display.openContexts(), 0);
    }
}

// The simulated display, with a screen that stops answering.
class FailingCaps : public ScriptedDisplay {
  public:
    using ScriptedDisplay::ScriptedDisplay;
    ScreenState screen() override {
        // Throws only once fail is set, so start-up still reads the screen normally.
        if (fail) throw KError("The display did not answer");
        return ScriptedDisplay::screen();
    }
    bool fail = false;
};

TEST(ScreenFacts, ContextIsReleasedWhenAQueryFails) {
    Harness h;
    h.writeRegistry(kMachine);
    h.writeFile("Kelvane.rtf", "{\\rtf1 m}");
    h.store = std::make_unique<RegStore>(h.file("system.reg"));
    auto display = std::make_unique<FailingCaps>(*h.store);
    FailingCaps& failing = *display;
    h.display = std::move(display);
    // The services are rebuilt by hand so that they use the failing display, with display settings
    // built over that display and the same store.
    h.svc = std::make_unique<Services>(
        Services{*h.store, {*h.display, *h.store}, h.shell, h.dialogs, h.file("kelvane"), h.dir()});
    h.program = startProgram(*h.svc);
    // No dialog may appear at start-up, so the one expected below can come only from the failing
    // query.
    ASSERT_TRUE(h.script.seen.empty()) << h.script.texts().join('|').toStdString();

    failing.fail = true;
    // Picking a monitor reads the screen again; the thrown error must still release the context
    // and reach the user as one message, with a full stop added to its text.
    emit h.k().monitors->activated(0);
    EXPECT_EQ(h.svc->display.openContexts(), 0);
    ASSERT_EQ(h.script.texts(), QStringList({"The display did not answer."}));
}

// The facts without a window: depth is bits times planes, and the DPI is
// the screen's own across and down.
class FixedScreen : public DisplayBackend {
  public:
    ScreenState now;
    std::vector<DisplayMode> modes() override { return {}; }
    ScreenState screen() override { return now; }
    ApplyResult apply(const ModeRequest&) override { return ApplyResult::Failed; }
};

TEST(ScreenFactsReader, TextsOfTheScreenNow) {
    struct Case {
        ScreenState screen;
        const char *resolution, *aspect, *dpi;
    };
    // Each screen state gives the mode's width, height and bits per pixel first, then planes and
    // the horizontal and vertical DPI. The second case shows depth as bits times planes, 8 x 4 =
    // 32, and the last shows that a zero height gives "Non standard".
    const Case cases[] = {
        {{{1024, 768, 16, 0}, 1, 96, 96}, "1024 × 768 × 16", "4 / 3 (standard)", "96 × 96"},
        {{{1280, 1024, 8, 0}, 4, 120, 72}, "1280 × 1024 × 32", "5 / 4 (non-standard)", "120 × 72"},
        {{{1920, 1080, 32, 0}, 1, 144, 144}, "1920 × 1080 × 32", "16 / 9 (standard)", "144 × 144"},
        {{{800, 0, 16, 0}, 1, 96, 96}, "800 × 0 × 16", "Non standard", "96 × 96"},
    };
    FixedScreen backend;
    FixedModeDefaults defaults;
    DisplaySettings settings(backend, defaults);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.resolution);
        backend.now = c.screen;
        // A new reader is made for each case and reads the backend's current state.
        const ScreenFactTexts facts = ScreenFactsReader(settings).read();
        EXPECT_EQ(facts.resolution, "Current resolution: " + QString::fromUtf8(c.resolution));
        EXPECT_EQ(facts.aspect, "Aspect ratio: " + QString::fromUtf8(c.aspect));
        EXPECT_EQ(facts.dpi, "Logical DPI: " + QString::fromUtf8(c.dpi));
        EXPECT_EQ(settings.openContexts(), 0);
    }
}

}  // namespace
